#pragma once
// Small display and text helpers shared by every subsystem, and the business logo with its small
// WebP copy for the phone and tablet apps.

#include "database/fila.h"
#include "nucleo/registro.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

class Database;

namespace utilidades {

// Side in pixels of the logo handed to the apps.
inline constexpr int LADO_LOGO_APP = 256;

// The description of a variant from its `talla` and `color`: the non-empty values in that order
// joined by " / " ("A4 / Azul", "A4"); empty when both are empty, missing or the row is null.
QString descripcion_de_variante(const Fila &variante);
QString descripcion_de_variante(const std::optional<Fila> &variante);
QString descripcion_de_variante(const QVariantMap &variante);
QString descripcion_de_variante(const Registro &variante);

// "Cuaderno (A4 / Azul)", or the name alone when there is no description. Names and descriptions
// are stored apart and joined only to be drawn.
QString nombre_con_variante(const QString &nombre, const QString &descripcion);

// A discount percentage in its shortest general form: "10%", "12.5%"; null, 0 or not a number
// give "0%".
QString _formato_descuento(const QVariant &valor);
QString _formato_descuento(double valor);

// At least three words separated by whitespace (a given name and two surnames).
bool _nombre_tiene_al_menos_3_palabras(const QString &nombre);

// A stored shortcut target: "tab:…" and "accion:…" unchanged, a bare screen id gets "tab:".
QString _normalizar_destino_atajo(const QString &destino);

// Keystroke check of a person-name field: empty, or only ASCII letters, U+00C0–U+00FF,
// whitespace, apostrophes and hyphens.
bool _validar_texto_nombre(const QString &valor_propuesto);

// The business logo: the file named by setting `logo_path` (relative to `carpeta`, the program
// folder when empty) when it exists, else the first of logo.png, .jpg, .jpeg, .gif, .bmp, .webp
// in the folder; nothing when there is none.
std::optional<QString> ruta_del_logo(Database &db, const QString &carpeta = QString());

// The logo upright, shrunk to fit `lado` × `lado` (never enlarged) and encoded as WebP, or
// nothing when there is no logo or it cannot be converted. The result is kept for the whole
// process and converted again only when the path, the file's modification time or the side
// changes. Safe to call from any thread.
std::optional<QByteArray> logo_para_la_app(Database &db, int lado = LADO_LOGO_APP,
                                           const QString &carpeta = QString());

} // namespace utilidades
