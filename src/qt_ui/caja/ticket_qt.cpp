/*
 * Draws a sale ticket or a payment receipt as an image, previews it, and prints or saves it. A
 * child constructor stores its data first and then calls armar, which reads the name, logo and
 * settings, asks the child's _imagen for the drawing and builds the buttons. The optional image is
 * the state shared by the later steps: imprimir, guardar and guardar_en stop at once when it is
 * empty. A text file is not taken from the image but composed by _texto at the moment of saving.
 */
#include "qt_ui/caja/ticket_qt.h"

#include "caja/impresora.h"
#include "caja/ticket.h"
#include "database/database.h"
#include "database/utilidades.h"
#include "nucleo/errores.h"
#include "nucleo/paleta.h"
#include "nucleo/rutas.h"
#include "qt_ui/kit/a_salvo_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace ticket_qt {

QPixmap pixmap_de(const QImage &imagen)
{
    // A deep copy through RGBA bytes: the picture never shares the image's pixels.
    const QImage rgba = imagen.convertToFormat(QImage::Format_RGBA8888);
    return QPixmap::fromImage(rgba.copy());
}

int ancho_util(const QScrollArea *area)
{
    if (!area)
        return 50;
    // The bar's size hint is used, not its current width, so its room is reserved even while it is
    // hidden and a long ticket does not end up underneath it.
    const int barra = area->verticalScrollBar() ? area->verticalScrollBar()->sizeHint().width() : 0;
    // The frame counts twice, left and right. For an area 430 wide with a bar of 17 and a frame of
    // 1, the result is 430 - 17 - 2 - 2 = 409.
    return std::max(50, area->width() - barra - 2 * area->frameWidth() - 2);
}

QPixmap ajustar_al_ancho(const QPixmap &imagen, int ancho)
{
    // A width of zero or less also returns the picture as it is, because scaledToWidth would give
    // back a null pixmap.
    if (imagen.isNull() || imagen.width() == ancho || ancho <= 0)
        return imagen;
    return imagen.scaledToWidth(ancho, Qt::SmoothTransformation);
}

namespace {
// Asks for the full preview box and gives up height on a short screen rather than push the
// buttons out of the window.
class AreaDePrevia : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override { return {ANCHO_PREVIA, ALTO_PREVIA}; }
    QSize minimumSizeHint() const override { return {ANCHO_PREVIA, 200}; }
};
} // namespace

QScrollArea *area_de_previa(QLabel *imagen, QWidget *padre)
{
    auto *area = new AreaDePrevia(padre);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The label follows the width of the viewport, which gives the word wrap below a limit to wrap
    // at when it shows an error text in place of a picture.
    area->setWidgetResizable(true);
    imagen->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    imagen->setWordWrap(true);
    // The area takes ownership of the label here, whatever parent it had before.
    area->setWidget(imagen);
    area->setFixedWidth(ANCHO_PREVIA);
    area->setMinimumHeight(200);
    area->setMaximumHeight(ALTO_PREVIA);
    area->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    return area;
}

QString nombre_del_negocio(Database &db, const QString &dado)
{
    if (!dado.isEmpty())
        return dado;
    // The fallback appears twice on purpose: the second check also covers a setting that comes
    // back as an empty text.
    const QString n = db.get_config(QStringLiteral("nombre_quelmora"), QStringLiteral("Mi Tienda"));
    return n.isEmpty() ? QStringLiteral("Mi Tienda") : n;
}

std::optional<QString> impresora_predeterminada(Database &db)
{
    // The first row marked with 1 wins if several are. An empty result means that no row is
    // marked; imprimir then passes on an empty printer name.
    for (const Fila &f : db.listar_impresoras())
        if (f.entero(QStringLiteral("predeterminada")) == 1)
            return f.texto(QStringLiteral("nombre_sistema"));
    return std::nullopt;
}

} // namespace ticket_qt

using namespace ticket_qt;

// Only stores values and cannot draw: while the base is being built, the child's fields and its
// override of the pure virtual _imagen do not exist yet. That is why armar is a separate step.
DialogoDePapel::DialogoDePapel(QWidget *padre, Database &db_, const QString &nombre)
    : DialogoConMarco(padre)
    , db(db_)
    , nombre_negocio(nombre)
    , carpeta_tickets(rutas::TICKETS_DIR())
{
    elegir_archivo = [](QWidget *p, const QString &titulo, const QString &ruta,
                        const QString &filtros) {
        return pedir_archivo_para_guardar(p, titulo, ruta, filtros);
    };
}

void DialogoDePapel::armar(const QString &titulo, const QString &emoji)
{
    // 430 + 60 = 490 leaves room for the preview, the two side margins of 20 and 20 more.
    QVBoxLayout *cuerpo = armar_marco(emoji, titulo, ANCHO_PREVIA + 60);
    cuerpo->setContentsMargins(20, 16, 20, 16);

    // The label must exist before the drawing is tried, since the catch block writes the failure
    // into it.
    vista = new QLabel(this);
    area = area_de_previa(vista, this);
    cuerpo->addWidget(area, 0, Qt::AlignHCenter);

    try {
        // Read with the drawing: a name that cannot be read is a ticket that cannot be drawn,
        // never one printed under another name.
        nombre_negocio = nombre_del_negocio(db, nombre_negocio);
        const std::optional<QString> logo = utilidades::ruta_del_logo(db);
        const Registro config = db.get_ticket_config();
        imagen = _imagen(config, logo.value_or(QString()));
    } catch (...) {
        // Whatever was thrown, the window still opens and shows the reason. The empty image is
        // what turns printing and saving into no-ops afterwards.
        imagen.reset();
        vista->setText(QStringLiteral("No se pudo generar %1:\n%2")
                           .arg(que_es.toLower(), texto_de_la_falla(std::current_exception())));
    }
    // Only the preview is scaled; imagen keeps its full size for the printer and the file. The
    // fixed width set by area_de_previa already holds before the first showing, so ancho_util
    // measures the real width.
    if (imagen)
        vista->setPixmap(ajustar_al_ancho(pixmap_de(*imagen), ancho_util(area)));

    cuerpo->addSpacing(14);
    auto *pie = new QHBoxLayout();
    pie->setSpacing(8);
    pie->addStretch(1);
    boton_imprimir = boton_de_dialogo(QStringLiteral("🖨 Imprimir"), PRIMARIO(), QStringLiteral("white"), 34, this);
    boton_guardar = boton_de_dialogo(QStringLiteral("💾 Guardar…"), QString(FONDO_ALT),
                                     QString(TEXTO_BOTON_NEUTRO), 34, this);
    boton_cerrar = boton_de_dialogo(QStringLiteral("Cerrar"), QString(FONDO_ALT),
                                    QString(TEXTO_BOTON_NEUTRO), 34, this);
    pie->addWidget(boton_imprimir);
    pie->addWidget(boton_guardar);
    pie->addWidget(boton_cerrar);
    cuerpo->addLayout(pie);
    connect(boton_imprimir, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo imprimir"), [this] { imprimir(); }));
    connect(boton_guardar, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo guardar"), [this] { guardar(); }));
    connect(boton_cerrar, &QPushButton::clicked, this, &QDialog::accept);
    // The size it asks for (Qt alone would stop at two thirds of the screen); the first showing
    // fits it into the screen.
    resize(sizeHint());
}

void DialogoDePapel::imprimir()
{
    if (!imagen)
        return;
    // A register that cannot be read is not an empty one: the ticket is not sent elsewhere.
    std::optional<QString> nombre;
    if (!intentar(this, QStringLiteral("No se pudo imprimir"),
                  [&] { nombre = impresora_predeterminada(db); }))
        return;
    // A printing failure comes back as a value with its message, unlike the failed read above, so
    // it needs its own check.
    const Resultado<bool> r = imprimir_imagen(*imagen, nombre.value_or(QString()));
    if (!r.ok) {
        showerror(QStringLiteral("No se pudo imprimir"),
                  r.mensaje + QStringLiteral("\n\nRevisa la impresora en Configuración → "
                                             "Implementación → Impresoras."),
                  this);
        return;
    }
    showinfo(QStringLiteral("Enviado"), QStringLiteral("%1 se mandó a la impresora.").arg(que_es), this);
}

void DialogoDePapel::guardar()
{
    if (!imagen)
        return;
    QDir().mkpath(carpeta_tickets); // a folder that cannot be made shows up when saving
    // The proposed name comes from the child's _archivo. The ending of the path returned, not the
    // filter picked, decides the format in guardar_en.
    const QString ruta = elegir_archivo(this, QStringLiteral("Guardar ") + que_es.toLower(),
                                        QDir(carpeta_tickets).filePath(_archivo()),
                                        QStringLiteral("Imagen PNG (*.png);;Texto (*.txt)"));
    // An empty path means that no file was chosen, so nothing is written and no message appears.
    if (ruta.isEmpty())
        return;
    guardar_en(ruta);
}

bool DialogoDePapel::guardar_en(const QString &ruta)
{
    if (!imagen)
        return false;
    // Each failure path below puts its text here, and an empty text at the end counts as success.
    QString error;
    try {
        if (ruta.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive)) {
            // The settings are read again here, so the text follows their present values while the
            // image keeps those it was drawn with.
            const QString texto = _texto(db.get_ticket_config());
            // QSaveFile writes to a temporary file and replaces the target only on commit, so a
            // failed write leaves an earlier file of that name intact.
            QSaveFile f(ruta);
            if (!f.open(QIODevice::WriteOnly))
                error = f.errorString();
            else if (f.write(texto.toUtf8()) < 0 || !f.commit())
                error = f.errorString();
        } else {
            // The format comes from the extension; one Qt cannot write is a failure, not a success.
            QImageWriter escritor(ruta);
            if (!escritor.write(*imagen))
                error = escritor.errorString();
        }
    } catch (const std::exception &e) {
        error = texto_del_error(e);
    }
    if (!error.isEmpty()) {
        showerror(QStringLiteral("No se pudo guardar"),
                  QStringLiteral("No se pudo guardar %1 en:\n%2\n\nRevisa que el archivo no esté "
                                 "abierto en otro programa y que la carpeta se pueda escribir.\n\n"
                                 "Detalle: %3")
                      .arg(que_es.toLower(), ruta, error),
                  this);
        return false;
    }
    showinfo(QStringLiteral("Guardado"), QStringLiteral("%1 se guardó en:\n%2").arg(que_es, ruta), this);
    return true;
}

// ---- the ticket of a sale ---------------------------------------------------------------------------

namespace {
QList<Registro> registros_de(const Filas &filas)
{
    QList<Registro> r;
    for (const Fila &f : filas)
        r << f.a_registro();
    return r;
}
} // namespace

// Converts the rows to records and delegates, so both constructors reach armar by the same path.
DialogoTicket::DialogoTicket(QWidget *padre, Database &db_, const Fila &venta_, const Filas &detalle_,
                             const QString &nombre)
    : DialogoTicket(padre, db_, venta_.a_registro(), registros_de(detalle_), nombre)
{}

DialogoTicket::DialogoTicket(QWidget *padre, Database &db_, const Registro &venta_,
                             const QList<Registro> &detalle_, const QString &nombre)
    : DialogoDePapel(padre, db_, nombre)
    , venta(venta_)
    , detalle(detalle_)
{
    // The id is padded with zeros to six digits: 42 gives "Ticket #000042", and a longer id is not
    // cut. The call belongs in the body because _imagen reads venta and detalle, which are
    // initialised by then.
    armar(QStringLiteral("Ticket #%1").arg(entero_de(venta, "id"), 6, 10, QLatin1Char('0')));
}

QImage DialogoTicket::_imagen(const Registro &config, const QString &logo)
{
    // By the time this runs, armar has already replaced an empty nombre_negocio with the
    // configured one.
    return generar_ticket_imagen(nombre_negocio, venta, detalle, config, logo);
}

QString DialogoTicket::_texto(const Registro &config)
{
    // The checks come before the access because at fails on a missing key. Settings that are not
    // an object, or lack campos_extra, give an empty array.
    const Registro campos = config.is_object() && config.contains("campos_extra")
                                ? config.at("campos_extra")
                                : Registro::array();
    return generar_ticket_texto(nombre_negocio, venta, detalle, 40, campos);
}

QString DialogoTicket::_archivo()
{
    return QStringLiteral("ticket_%1.png").arg(entero_de(venta, "id"), 6, 10, QLatin1Char('0'));
}

// ---- the receipt of a payment ----------------------------------------------------------------------

DialogoComprobanteAbono::DialogoComprobanteAbono(QWidget *padre, Database &db_,
                                                 const Registro &comprobante_, const QString &nombre)
    : DialogoDePapel(padre, db_, nombre)
    , comprobante(comprobante_)
{
    // Set before armar, which already uses it if the drawing fails: lowered, it reads "el
    // comprobante" inside the sentence.
    que_es = QStringLiteral("El comprobante");
    armar(QStringLiteral("Comprobante de abono"), QStringLiteral("💵"));
}

QImage DialogoComprobanteAbono::_imagen(const Registro &config, const QString &logo)
{
    return generar_comprobante_abono_imagen(nombre_negocio, comprobante, config, logo);
}

QString DialogoComprobanteAbono::_texto(const Registro &config)
{
    const Registro campos = config.is_object() && config.contains("campos_extra")
                                ? config.at("campos_extra")
                                : Registro::array();
    return generar_comprobante_abono_texto(nombre_negocio, comprobante, 40, campos);
}

QString DialogoComprobanteAbono::_archivo()
{
    QString digitos;
    // Keeps the digits of fecha in order and drops the separators: "07/08 09:15" gives
    // "abono_07080915.png". The limit of 128 leaves out digits of other scripts, which isDigit
    // also accepts.
    for (QChar c : texto_de(comprobante, "fecha"))
        if (c.isDigit() && c.unicode() < 128)
            digitos.append(c);
    // Without a single digit in fecha, the current time keeps the name from being just
    // "abono_.png".
    if (digitos.isEmpty())
        digitos = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    return QStringLiteral("abono_") + digitos + QStringLiteral(".png");
}
