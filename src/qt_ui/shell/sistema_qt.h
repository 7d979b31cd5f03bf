#pragma once
// Two settings of the system itself. The business logo: one file "logo" plus the image's
// extension in the program folder, fitted into a fixed frame wherever a window shows it. The
// keyboard shortcuts: each of F1 to F12 may open a screen of the main window; none comes
// assigned, a screen may have several keys, and the assignment lives in `atajos_teclado` as JSON.

#include "qt_ui/kit/pantalla_qt.h"
#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <utility>

class Database;
class QComboBox;
class QLabel;
class QPushButton;

// Extensions under which a business logo may be stored ("logo.ico" is the window icon, not one).
inline constexpr std::array<const char *, 6> EXTENSIONES_LOGO = {".png", ".jpg", ".jpeg",
                                                                 ".gif", ".bmp", ".webp"};
inline constexpr int LADO_LOGO = 132;      // login, payment dialog
inline constexpr int LADO_LOGO_CHICO = 84; // cash-shift dialogs
inline constexpr int AIRE_LOGO = 8;        // air around the logo inside its frame, every side
inline constexpr double MAXIMO_AGRANDAR = 2.0;
inline constexpr QLatin1StringView SIN_ASIGNAR{"(Sin asignar)"};
inline constexpr QLatin1StringView CLAVE_ATAJOS{"atajos_teclado"};
inline constexpr int TECLAS_DE_ATAJO = 12;

// Copies the image to "logo" plus the lower-cased extension of `ruta_origen` inside `carpeta`
// (the program folder when empty), replacing that file, then removes the logos of the other
// extensions (never "logo.ico"). Returns the stored file's name. A failed copy throws
// std::runtime_error with the system's reason and leaves every existing file as it was.
QString guardar_logo(const QString &ruta_origen, const QString &carpeta = QString());

// Lets the user pick a new logo, stores it (in `carpeta`, the program folder when empty) and its
// name under `logo_path`; true when it changed.
bool cambiar_logo(QWidget *padre, Database &db, const QString &carpeta = QString());

// The logo file in use (the one named by `logo_path`, else the first logo.<ext> found).
std::optional<QString> ruta_del_logo(Database &db, const QString &carpeta = QString());

// The business logo fitted, proportions kept, into a square of side `alto` (never enlarged past
// MAXIMO_AGRANDAR times its size); nothing when there is no logo or it is not an image.
std::optional<QPixmap> logo_del_negocio(Database &db, double alto = LADO_LOGO,
                                        const QString &carpeta = QString());

// A fixed (lado + 2·AIRE_LOGO)² label with the fitted logo centred on white in a rounded frame,
// or nullptr when there is no logo: the caller then leaves its place out of the layout.
QLabel *etiqueta_de_logo(Database &db, int lado = LADO_LOGO, const QString &carpeta = QString(),
                         bool oscuro = false, QWidget *padre = nullptr);

// Pairs (key name "F1".."F12" or destination "tab:<id>", text) in the order they are shown.
using Destinos = QList<std::pair<QString, QString>>;
// Assigned keys only, in key order: ("F1", "tab:ventas"), …
using Atajos = QList<std::pair<QString, QString>>;

// The stored assignments with their targets normalised; unreadable JSON gives none.
Atajos leer_atajos(Database &db);
// {"F1": "tab:ventas", "F5": "tab:inventario"}; {} without any; non-ASCII escaped.
QString texto_de_atajos(const Atajos &atajos);

class DialogoAtajos : public DialogoQueCabe
{
    Q_OBJECT
public:
    DialogoAtajos(QWidget *padre, Database &db, const Destinos &destinos);

    // The chosen assignments, assigned keys only, in key order.
    Atajos atajos() const;
    QComboBox *lista_de(int tecla) const { return listas_[tecla - 1]; }

    bool guardado = false;
    QPushButton *boton_guardar = nullptr;
    QPushButton *boton_quitar_todos = nullptr;
    QPushButton *boton_cancelar = nullptr;

private:
    void quitar_todos();
    void guardar();

    Database &db_;
    std::array<QComboBox *, TECLAS_DE_ATAJO> listas_{};
};
