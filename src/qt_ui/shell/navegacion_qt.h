#pragma once
// The main window's side navigation: the checkout entry, the four groups with their entries and
// who may see each, and the help text of every entry's button.

#include "nucleo/registro.h"

#include <QList>
#include <QString>

struct EntradaNavegacion
{
    QString id;
    QString etiqueta;
    // Empty: every employee; "admin": administrators only; else a cashier permission flag.
    QString quien;
};

struct GrupoNavegacion
{
    QString id;
    QString etiqueta;
    QString icono;
    QString color;
    QList<EntradaNavegacion> entradas;
};

inline constexpr const char *QUIEN_ADMIN = "admin";

// The checkout entry: always first, always visible, outside the groups.
const EntradaNavegacion &VENTAS();
// The groups in rail order. Their colours are fixed: "Catálogo" keeps the factory blue whatever
// system colour the shop chose.
const QList<GrupoNavegacion> &GRUPOS();
// Tooltip of each navigation button by screen id.
QString ayuda_de_pantalla(const QString &id);

// Whether the employee sees the entry: administrators see everything; a cashier sees the entries
// open to all and those whose permission flag is on in `permisos`.
bool puede_ver(const EntradaNavegacion &entrada, bool es_admin, const Registro &permisos);

// The folded rail's text of a label: what comes before its first space, trimmed (an emoji made
// of several code points stays whole); the first character when that is empty.
QString icono_de_etiqueta(const QString &etiqueta);
