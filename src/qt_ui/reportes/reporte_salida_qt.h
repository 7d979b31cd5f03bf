#pragma once
// The one door through which every report leaves the program: a modal preview that shows the
// sheet at full size and prints it, saves it as PDF, mails the PDF or shares it by messaging
// link. Also the small helpers every report screen needs for its header and file name.
//
// A report screen draws its sheet with the generators of reportes/reporte.h and calls
//     mostrar_reporte(this, db, hoja, QStringLiteral("inventario_") + sello_de_tiempo() + ".pdf");
#include "nucleo/registro.h"
#include "reportes/hoja_reporte.h"

#include "qt_ui/kit/pantalla_qt.h"

#include <QDialog>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <functional>
#include <optional>

class QUrl;

class Database;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

inline constexpr QLatin1StringView VERDE_WHATSAPP{"#25D366"};
inline constexpr QLatin1StringView FILTRO_PDF{"PDF (*.pdf)"};
inline constexpr int MINIMO_DIGITOS_WHATSAPP = 10;
// Host of the messaging service's click-to-chat address.
inline constexpr QLatin1StringView HOST_WHATSAPP{"wa.me"};

// The local time as "yyyyMMdd_HHmm", for suggested file names.
QString sello_de_tiempo();
// Setting `nombre_quelmora`, "Mi Tienda" when unset.
QString nombre_negocio(Database &db);
// The business logo file for report headers, or nothing.
std::optional<QString> logo_del_reporte(Database &db);
// Only the digits of the text.
QString normalizar_numero_whatsapp(const QString &numero);
// A suggested name made safe as a file name in one folder: no folder parts, no "..", no
// characters a file system refuses; ends in ".pdf".
QString nombre_de_archivo_seguro(const QString &nombre_sugerido);
// The click-to-chat address for those digits with the message written.
QString enlace_whatsapp(const QString &digitos, const QString &mensaje);
QPixmap pixmap_de(const QImage &imagen);
// Opens an address with the desktop's URL handler; tests put a stand-in here.
std::function<bool(const QUrl &)> &abridor_de_enlaces();

// The save dialog, then the PDF; the path written, or nothing when cancelled or failed (the
// reason already shown).
std::optional<QString> guardar_pdf(const HojaReporte &hoja, QWidget *padre,
                                   const QString &nombre_sugerido);

// The call every report screen makes: shows the preview modally and returns when it closes.
void mostrar_reporte(QWidget *padre, Database &db, const HojaReporte &hoja,
                     const QString &nombre_sugerido, bool mostrar_acciones = true);
void mostrar_reporte(QWidget *padre, Database &db, const QImage &imagen,
                     const QString &nombre_sugerido, bool mostrar_acciones = true);

class DialogoReporte : public DialogoQueCabe
{
    Q_OBJECT
public:
    DialogoReporte(QWidget *padre, Database &db, const HojaReporte &hoja,
                   const QString &nombre_sugerido, bool mostrar_acciones = true);
    // Prints every page; empty name = the system's default printer. Shows the outcome.
    void enviar_a_imprimir(const QString &nombre_impresora = QString());
    QByteArray bytes_pdf() const;
    const HojaReporte &hoja() const { return hoja_; }

private:
    void imprimir();
    void exportar_pdf();
    void enviar_por_correo();
    void enviar_por_whatsapp();

    Database &db_;
    HojaReporte hoja_;
    QString nombre_sugerido_;
};

class DialogoElegirImpresora : public DialogoQueCabe
{
    Q_OBJECT
public:
    // `impresoras`: rows with `alias`, `nombre_sistema`, `predeterminada`.
    DialogoElegirImpresora(QWidget *padre, const QList<QVariantMap> &impresoras);
    std::optional<QString> elegida;

private:
    QComboBox *lista_;
};

class DialogoEnviarCorreo : public DialogoQueCabe
{
    Q_OBJECT
public:
    DialogoEnviarCorreo(QWidget *padre, Database &db, const QByteArray &datos_pdf,
                        const QString &nombre_sugerido);
    bool enviado = false;
    // The stored mail account with its password unprotected (in memory only), or nothing when
    // the setting does not parse (the reason already shown).
    std::optional<Registro> config_de_correo();
    QLineEdit *campo_para() const { return para_; }
    QLineEdit *campo_asunto() const { return asunto_; }

private:
    void enviar();

    Database &db_;
    QByteArray datos_pdf_;
    QString nombre_sugerido_;
    QLineEdit *para_;
    QLineEdit *asunto_;
    QPlainTextEdit *mensaje_;
    QPushButton *boton_enviar_;
};

class DialogoEnviarWhatsapp : public DialogoQueCabe
{
    Q_OBJECT
public:
    DialogoEnviarWhatsapp(QWidget *padre, Database &db, const HojaReporte &hoja,
                          const QString &nombre_sugerido);
    bool abierto = false;
    QLineEdit *campo_numero() const { return numero_; }

private:
    void guardar_y_abrir();

    Database &db_;
    const HojaReporte &hoja_;
    QString nombre_sugerido_;
    QLineEdit *numero_;
    QPlainTextEdit *mensaje_;
};
