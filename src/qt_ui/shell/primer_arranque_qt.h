#pragma once
// The first run: with no employee at all nobody could log in, so a welcome asks for the business
// name and, optionally, its logo, and then the first administrator account is made and the sample
// catalogue is loaded. Closing the welcome without a name goes on with NOMBRE_POR_DEFECTO;
// leaving the administrator step without an account ends the program.

#include "qt_ui/kit/pantalla_qt.h"
#include <QDialog>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>
#include <utility>

class Database;
class QLabel;
class QLineEdit;
class QPushButton;

inline constexpr QLatin1StringView NOMBRE_POR_DEFECTO{"Mi Tienda"};
inline constexpr QStringView FILTRO_IMAGENES{
    u"Imágenes (*.png *.jpg *.jpeg *.gif *.bmp *.webp);;Todos los archivos (*)"};
inline constexpr int ALTO_PREVIA_LOGO = 130;

// Stores the chosen image and returns the stored file's name; throws when the copy fails.
using GuardarLogo = std::function<QString(const QString &ruta_origen)>;

// True when the database has no employee row at all, active or not.
bool hace_falta_estrenar(Database &db);

// Runs the welcome; returns (business name, stored logo file name or nothing). The name is never
// empty. Without `guardar_logo` a chosen logo is not stored.
std::pair<QString, std::optional<QString>> pedir_nombre_y_logo(QWidget *padre = nullptr,
                                                               GuardarLogo guardar_logo = {});

// Runs the administrator step; once the account exists loads the sample data and returns true.
bool crear_primer_admin(Database &db, QWidget *padre = nullptr);

class DialogoBienvenida : public DialogoQueCabe
{
    Q_OBJECT
public:
    explicit DialogoBienvenida(QWidget *padre = nullptr);

    // The trimmed business name once accepted; nothing when closed without accepting.
    std::optional<QString> resultado;
    // The image chosen and previewed (not copied yet), or nothing.
    std::optional<QString> logo_elegido;

    // What "Elegir logo…" does once a file is chosen: preview it, or say it is not an image.
    // True when the image was taken.
    bool poner_logo(const QString &ruta);
    void quitar_logo();
    void aceptar();

    QLineEdit *campo_nombre = nullptr;
    QLabel *linea_error = nullptr;
    QLabel *previa = nullptr;
    QPushButton *boton_elegir = nullptr;
    QPushButton *boton_quitar = nullptr;
    QPushButton *boton_comenzar = nullptr;

private:
    void al_escribir(const QString &texto);
    void elegir_logo();
};

class DialogoPrimerAdmin : public DialogoQueCabe
{
    Q_OBJECT
public:
    explicit DialogoPrimerAdmin(Database &db, QWidget *padre = nullptr);

    bool creado = false; // the account exists
    bool salir = false;  // the user chose to leave the program

    void crear();
    // Closing asks whether to leave the program; "No" keeps the dialog open.
    void reject() override;

    QLineEdit *campo_nombre = nullptr;
    QLineEdit *campo_usuario = nullptr;
    QLineEdit *campo_password = nullptr;
    QLineEdit *campo_confirmar = nullptr;
    QPushButton *boton_crear = nullptr;

private:
    Database &db_;
};
