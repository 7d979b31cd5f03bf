#pragma once
// The paper that leaves the counter: the ticket of a recorded sale and the receipt of a payment on
// account, drawn with the shop's ticket settings, shown, printed on the register's default
// printer (else the system's) and saved as PNG or text into "tickets".

#include "database/fila.h"
#include "nucleo/registro.h"
#include "qt_ui/kit/marco_dialogo_qt.h"

#include <QImage>
#include <QPixmap>
#include <functional>
#include <optional>

class Database;
class QLabel;
class QPushButton;
class QScrollArea;

namespace ticket_qt {

// The preview box of the ticket windows.
inline constexpr int ANCHO_PREVIA = 430;
inline constexpr int ALTO_PREVIA = 520;

// An image as an on-screen picture that owns a copy of its pixels.
QPixmap pixmap_de(const QImage &imagen);
// The width a picture may take inside the area: less the vertical bar, the frame and 2 px; at
// least 50.
int ancho_util(const QScrollArea *area);
// The picture scaled to exactly that width, proportions kept, smooth; unchanged when it is empty
// or already that wide.
QPixmap ajustar_al_ancho(const QPixmap &imagen, int ancho);
// The preview area: ANCHO_PREVIA wide, ALTO_PREVIA tall unless the screen is shorter, no
// horizontal bar, the picture at the top centre.
QScrollArea *area_de_previa(QLabel *imagen, QWidget *padre);
// The business name: the one given, else the `nombre_quelmora` setting, else "Mi Tienda".
QString nombre_del_negocio(Database &db, const QString &dado);
// Printing and saving as the paper dialogs do, for other windows of the counter.
std::optional<QString> impresora_predeterminada(Database &db);

} // namespace ticket_qt

// The base of the two paper dialogs: the image at once, "🖨 Imprimir", "💾 Guardar…", "Cerrar".
class DialogoDePapel : public DialogoConMarco
{
    Q_OBJECT
public:
    ~DialogoDePapel() override = default;

    void imprimir();
    void guardar();
    // Writes the text form (a path ending in .txt, any case) or the image, and says how it went.
    bool guardar_en(const QString &ruta);

    Database &db;
    QString nombre_negocio; // the one given, else read from the settings when drawing
    std::optional<QImage> imagen; // nothing when drawing failed
    QString que_es = QStringLiteral("El ticket");
    // Where "💾 Guardar…" proposes to save; created when missing.
    QString carpeta_tickets;
    // The save-file dialog; replaceable so the saving can run without a person.
    std::function<QString(QWidget *, const QString &, const QString &, const QString &)>
        elegir_archivo;

    QLabel *vista = nullptr;
    QScrollArea *area = nullptr;
    QPushButton *boton_imprimir = nullptr;
    QPushButton *boton_guardar = nullptr;
    QPushButton *boton_cerrar = nullptr;

protected:
    DialogoDePapel(QWidget *padre, Database &db, const QString &nombre_negocio);
    // Builds the window and draws; called by each child's constructor.
    void armar(const QString &titulo, const QString &emoji = QStringLiteral("🧾"));

    virtual QImage _imagen(const Registro &config, const QString &logo) = 0;
    virtual QString _texto(const Registro &config) = 0;
    virtual QString _archivo() = 0;
};

class DialogoTicket : public DialogoDePapel
{
    Q_OBJECT
public:
    // The sale and its detail as the sale reader returns them.
    DialogoTicket(QWidget *padre, Database &db, const Fila &venta, const Filas &detalle,
                  const QString &nombre_negocio = QString());
    DialogoTicket(QWidget *padre, Database &db, const Registro &venta,
                  const QList<Registro> &detalle, const QString &nombre_negocio = QString());

    const Registro venta;
    const QList<Registro> detalle;

protected:
    QImage _imagen(const Registro &config, const QString &logo) override;
    QString _texto(const Registro &config) override;
    QString _archivo() override;
};

class DialogoComprobanteAbono : public DialogoDePapel
{
    Q_OBJECT
public:
    DialogoComprobanteAbono(QWidget *padre, Database &db, const Registro &comprobante,
                            const QString &nombre_negocio = QString());

    const Registro comprobante;

protected:
    QImage _imagen(const Registro &config, const QString &logo) override;
    QString _texto(const Registro &config) override;
    QString _archivo() override;
};
