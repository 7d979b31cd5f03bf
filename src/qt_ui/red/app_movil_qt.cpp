/*
 * Shows the screen that links phones to the shop's computer through a QR code and lists what those
 * phones send in. One button drives the linking: it turns the server on if needed, asks whose
 * phone it is, builds the text with the pairing key and that owner, and draws it as a code. The
 * owner and the visible code form one shared state that is set together and cleared together, and
 * _pintar derives the texts and buttons from it and from the server. A timer moves new log lines
 * from the server to the text box while the screen is in use. The server pointer may be null, and
 * the screen then looks the same as with the server off.
 */
#include "qt_ui/red/app_movil_qt.h"

#include "database/database.h"
#include "nucleo/errores.h"
#include "nucleo/paleta.h"
#include "red/movil.h"
#include "red/servidor_movil.h"
#include "qt_ui/kit/a_salvo_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/iconos_qt.h"
#include "qt_ui/kit/marco_dialogo_qt.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>
#include <qrencode.h>

namespace {

QPushButton *boton(const QString &texto, const QString &fondo, const QString &color, int alto, QWidget *padre)
{
    return boton_de_dialogo(texto, fondo, color, alto, padre);
}

QLabel *ayuda(const QString &texto, QWidget *padre) { return texto_con_rol(texto, QStringLiteral("ayuda"), padre); }

} // namespace

QString nombre_de_dueno(const Fila &empleado)
{
    // A name made only of spaces counts as empty after trimming, so the user name is shown
    // instead.
    const QString completo = empleado.texto(QStringLiteral("nombre_completo")).trimmed();
    return completo.isEmpty() ? empleado.texto(QStringLiteral("usuario")) : completo;
}

// Draws the code as black squares of escala pixels on white, with a margin of two modules on each
// side. A 21-module code at scale 8 gives (21 + 4) * 8 = 200 pixels. When the encoder fails the
// result is a null image.
QImage imagen_de_qr(const QString &texto, int escala)
{
    const QByteArray bytes = texto.toUtf8();
    // Version 0 lets libqrencode pick the smallest symbol that holds the text, so the width varies
    // with its length and must be read from the result.
    QRcode *qr = QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M);
    if (!qr)
        return QImage();
    const int margen = 2;
    const int lado = (qr->width + 2 * margen) * escala;
    QImage img(lado, lado, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // The symbol is stored row by row, one byte per module. Only the lowest bit says whether it is
    // dark; the others carry layout information and have to be masked out.
    for (int y = 0; y < qr->width; ++y)
        for (int x = 0; x < qr->width; ++x)
            if (qr->data[y * qr->width + x] & 1)
                p.fillRect((x + margen) * escala, (y + margen) * escala, escala, escala, Qt::black);
    // The painter lets go of the image before it is returned. The symbol is a C structure owned by
    // this function, so it is freed here by hand.
    p.end();
    QRcode_free(qr);
    return img;
}

// Counts modules per side, margin included, by undoing the scale of the pixmap. It holds only for
// a pixmap drawn at ESCALA_QR pixels per module; with none set it returns 0, which the other
// methods take as nothing to draw.
int EtiquetaQr::modulos() const
{
    const QPixmap imagen = pixmap();
    return imagen.isNull() ? 0 : imagen.width() / ESCALA_QR;
}

// Turns an available side into one that is a whole number of pixels per module. Supposing
// LADO_MINIMO were 180 and ESCALA_QR 10, a code of 25 modules needs at least (180 + 24) / 25 = 8
// pixels each: a side of 230 gives 9 * 25 = 225, a side of 50 gives 200, and a huge one stops at
// 250.
int EtiquetaQr::lado_para(int lado) const
{
    const int m = modulos();
    if (m == 0)
        return 0;
    // Division rounded up, so that the smallest size never falls below LADO_MINIMO.
    const int minimo = (LADO_MINIMO + m - 1) / m;
    // The upper bound is raised to minimo when a code has few modules, because std::clamp is
    // undefined if its lower bound exceeds the upper one.
    return std::clamp(lado / m, minimo, std::max(minimo, ESCALA_QR)) * m;
}

QSize EtiquetaQr::sizeHint() const
{
    // An unlimited side is cut down to the upper bound, which gives the preferred size.
    const int lado = lado_para(std::numeric_limits<int>::max());
    return QSize(lado, lado);
}

QSize EtiquetaQr::minimumSizeHint() const
{
    // A side of 0 is raised to the lower bound, which gives the smallest size that is still
    // accepted.
    const int lado = lado_para(0);
    return QSize(lado, lado);
}

int EtiquetaQr::heightForWidth(int ancho) const
{
    return lado_para(ancho);
}

// Replaces the label's own painting, which would not keep whole pixels per module. The code is
// centred in whatever space the layout gives.
void EtiquetaQr::paintEvent(QPaintEvent *)
{
    const int m = modulos();
    if (m == 0)
        return;
    const int lado = lado_para(std::min(width(), height()));
    // One pixel per module, then whole pixels per module: every module stays square and sharp.
    const QImage base =
        pixmap().toImage().scaled(m, m, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QPainter p(this);
    p.drawImage(QRect((width() - lado) / 2, (height() - lado) / 2, lado, lado), base);
}

DialogoElegirDueno::DialogoElegirDueno(const Filas &empleados, QWidget *padre) : DialogoQueCabe(padre)
{
    setModal(true);
    setWindowTitle(QStringLiteral("¿De quién es este teléfono?"));
    poner_icono_ventana(this, QStringLiteral("📱"));
    setStyleSheet(hoja_de(padre));
    auto *capa = new QVBoxLayout(this);
    capa->setContentsMargins(24, 18, 24, 18);
    capa->setSpacing(6);
    QLabel *texto = ayuda(QStringLiteral("Lo que se capture desde este teléfono queda a nombre de quien elijas: en la "
                                         "Auditoría y en los movimientos del inventario se ve quién recibió qué, y "
                                         "lo que cobre entra como venta suya."),
                          this);
    texto->setMinimumWidth(380);
    capa->addWidget(texto);
    capa->addSpacing(8);
    for (const Fila &e : empleados) {
        const bool admin = e.entero(QStringLiteral("es_admin")) != 0;
        QPushButton *b = admin ? boton(QStringLiteral("%1  ·  administrador").arg(nombre_de_dueno(e)), PRIMARIO(),
                                       QStringLiteral("white"), 42, this)
                               : boton(nombre_de_dueno(e), QString(FONDO_ALT), QStringLiteral("black"), 42, this);
        // The row is captured by copy, so the button does not depend on the list outliving the
        // constructor. The result is stored before accept, since the caller reads it as soon as
        // exec returns.
        connect(b, &QPushButton::clicked, this, [this, e] {
            resultado = e;
            accept();
        });
        // Enter chooses the employee under the focus (the first at opening; Tab moves it).
        b->setAutoDefault(true);
        capa->addWidget(b);
        botones << b;
    }
    // An empty list has no first button to take the focus, and calling first on it is not allowed.
    if (!botones.isEmpty()) {
        botones.first()->setDefault(true);
        botones.first()->setFocus();
    }
    capa->addSpacing(10);
    boton_cancelar = boton(QStringLiteral("Cancelar"), QString(FONDO_ALT), QStringLiteral("black"), 34, this);
    connect(boton_cancelar, &QPushButton::clicked, this, [this] {
        resultado.reset();
        reject();
    });
    capa->addWidget(boton_cancelar);
}

TabAppMovil::TabAppMovil(Database &db, servidor_movil::ServidorMovil *servidor, bool oscuro, QWidget *padre)
    : PantallaBase(db, {}, oscuro, padre), servidor(servidor)
{
    // The question is kept as a callable member, so _alternar_codigo depends only on getting an
    // owner or nothing. The dialog lives on the stack, and its result is copied out before it is
    // destroyed.
    preguntar_dueno = [this](const Filas &empleados) {
        DialogoElegirDueno d(empleados, this);
        d.exec();
        return d.resultado;
    };
    setStyleSheet(hoja(oscuro));
    auto *capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(0);
    auto *cabecera = new QLabel(QStringLiteral("📱  %1").arg(movil::NOMBRE_APP), this);
    cabecera->setObjectName(QStringLiteral("encabezado"));
    capa->addWidget(cabecera);
    auto *cuerpo = new QHBoxLayout();
    cuerpo->setContentsMargins(20, 16, 20, 18);
    cuerpo->setSpacing(16);
    capa->addLayout(cuerpo, 1);

    // The left column scrolls when the code and the texts do not fit a small screen.
    auto *desplazable = new QScrollArea(this);
    desplazable->setWidgetResizable(true);
    desplazable->setFrameShape(QFrame::NoFrame);
    auto *columna = new QWidget(desplazable);
    auto *izquierda = new QVBoxLayout(columna);
    izquierda->setContentsMargins(0, 0, 0, 0);
    auto *grupo = new QGroupBox(QStringLiteral("Teléfonos vinculados"), columna);
    auto *g = new QVBoxLayout(grupo);
    imagen_qr = new EtiquetaQr(grupo);
    imagen_qr->setAlignment(Qt::AlignCenter);
    // The code starts hidden, so the first _pintar does not take the screen for one that is
    // already linking a phone.
    imagen_qr->hide();
    g->addWidget(imagen_qr, 0, Qt::AlignHCenter);
    estado = ayuda(QString(), grupo);
    g->addWidget(estado);
    // The caption is left blank because _pintar chooses it, as it does the text of estado.
    boton_principal = boton(QString(), PRIMARIO(), QStringLiteral("white"), 34, grupo);
    connect(boton_principal, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo mostrar el código"), [this] { _alternar_codigo(); }));
    g->addWidget(boton_principal);
    boton_desvincular = boton(QStringLiteral("Desvincular todos los teléfonos…"), QString(FONDO_ALT),
                              QString(TEXTO_BOTON_NEUTRO), 34, grupo);
    connect(boton_desvincular, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo desvincular"), [this] { _desvincular_todos(); }));
    g->addWidget(boton_desvincular);
    izquierda->addWidget(grupo);

    auto *app = new QGroupBox(QStringLiteral("La app «%1»").arg(movil::NOMBRE_APP), columna);
    auto *a = new QVBoxLayout(app);
    a->addWidget(ayuda(QStringLiteral(
        "En el teléfono de la tienda: se ven las existencias, se escanea lo que llegó —o se busca por nombre, o por "
        "color— y se le suma suelto o por cajas, se dan de alta y se corrigen artículos, y se registran clientes. "
        "También sin WiFi: lo que se captura se guarda en el teléfono y entra a esta computadora en cuanto vuelve a "
        "la red."), app));
    a->addWidget(ayuda(QStringLiteral(
        "También cobra, con un comprobante que se manda al cliente por WhatsApp. La venta entra al turno de caja "
        "abierto a nombre de quien cobró, con los precios del teléfono y sin promociones; sin turno abierto, espera "
        "en el teléfono. A crédito se vende aquí, en la computadora."), app));
    a->addWidget(ayuda(QStringLiteral("Se baja gratis para Android desde %1.").arg(DONDE_SE_BAJA), app));
    izquierda->addWidget(app);
    izquierda->addStretch(1);
    desplazable->setWidget(columna);
    cuerpo->addWidget(desplazable, 1);

    auto *derecha = new QVBoxLayout();
    auto *registro = new QGroupBox(QStringLiteral("Lo que llegó de los teléfonos"), this);
    auto *r = new QVBoxLayout(registro);
    r->addWidget(ayuda(QStringLiteral("Cada entrada, alta, corrección, cliente y cobro que llega de la app, con el "
                                      "nombre del teléfono. Queda también en la Auditoría y en los movimientos del "
                                      "inventario."), registro));
    bitacora = new QPlainTextEdit(registro);
    bitacora->setReadOnly(true);
    bitacora->setMinimumHeight(220);
    r->addWidget(bitacora, 1);
    derecha->addWidget(registro, 1);
    cuerpo->addLayout(derecha, 1);

    vigilancia = new QTimer(this);
    // The timer is only prepared here; refrescar and _encender start it once the server is on.
    vigilancia->setInterval(MS_ENTRE_VIGILANCIAS);
    connect(vigilancia, &QTimer::timeout, this, &TabAppMovil::_vigilar);
    // This goes last because it touches the label, the texts and both buttons created above.
    _pintar();
}

// Chooses among three looks: server off, code on screen, or listening with no code. It reads the
// visibility of imagen_qr, so callers must show or hide the code and set dueno before calling it.
void TabAppMovil::_pintar()
{
    const bool encendido = servidor && servidor->encendido();
    const bool con_codigo = encendido && imagen_qr->isVisible();
    if (!encendido) {
        // A code is of no use while nothing listens for the phone that scans it, so it goes away
        // if the server has stopped.
        imagen_qr->hide();
        estado->setText(QStringLiteral(
            "La computadora no está escuchando a los teléfonos. Lo normal es que se encienda sola al abrir el "
            "sistema; si no lo hizo, el puerto está ocupado —quizá el sistema está abierto dos veces—."));
        boton_principal->setText(QStringLiteral("Encender y mostrar el código…"));
        boton_principal->setStyleSheet(estilo_boton(PRIMARIO()));
    } else if (con_codigo) {
        estado->setText(QStringLiteral("Abre %1 en el teléfono de %2 y escanea este código, una sola vez. Después, "
                                       "cada vez que esté en el WiFi de la tienda, lo que capture entra aquí solo.")
                            .arg(movil::NOMBRE_APP,
                                 dueno ? nombre_de_dueno(*dueno) : QStringLiteral("quien lo vaya a usar")));
        boton_principal->setText(QStringLiteral("Ocultar el código"));
        boton_principal->setStyleSheet(estilo_boton(QString(FONDO_ALT), QString(TEXTO_BOTON_NEUTRO)));
    } else {
        // This branch is reached only with the server on, so the pointer cannot be null here.
        estado->setText(QStringLiteral("Escuchando en %1. Los teléfonos ya vinculados entregan lo que capturaron en "
                                       "cuanto están en este WiFi.")
                            .arg(servidor->direccion()));
        boton_principal->setText(QStringLiteral("Vincular un teléfono…"));
        boton_principal->setStyleSheet(estilo_boton(PRIMARIO()));
    }
    boton_desvincular->setEnabled(encendido);
}

// Brings the screen up to date, rebuilding the log from the server's whole history instead of
// adding to what was there.
void TabAppMovil::refrescar()
{
    _pintar();
    if (servidor && servidor->encendido()) {
        bitacora->setPlainText(servidor->historial().join(QLatin1Char('\n')));
        // The pending lines are taken and dropped because the history just shown already has them;
        // otherwise the next _vigilar would append them a second time.
        servidor->recoger_bitacora();
        vigilancia->start();
    }
}

// Adds the lines that arrived since the last collection. It stops its own timer once the server is
// off, and _encender or refrescar has to start it again.
void TabAppMovil::_vigilar()
{
    if (!servidor || !servidor->encendido()) {
        vigilancia->stop();
        return;
    }
    for (const QString &linea : servidor->recoger_bitacora())
        bitacora->appendPlainText(linea);
}

// Builds the text that the code carries, including the pairing key, so whoever scans it gets the
// key. The owner must be set beforehand or both of its fields go empty. Reading the key may throw,
// which _alternar_codigo handles.
QString TabAppMovil::texto_del_codigo()
{
    const QString negocio = db.get_config(QStringLiteral("nombre_quelmora"), servidor_movil::NEGOCIO_POR_OMISION);
    return servidor_movil::texto_de_vinculacion(negocio, servidor_movil::clave_de_vinculacion(db), QString(),
                                                servidor ? servidor->puerto() : servidor_movil::PUERTO,
                                                dueno ? nombre_de_dueno(*dueno) : QString(),
                                                dueno ? dueno->texto(QStringLiteral("usuario")) : QString());
}

// Returns true only if the server came on. With no server it fails silently, while an error on
// start is shown to the user here, so callers just give up.
bool TabAppMovil::_encender()
{
    if (!servidor)
        return false;
    try {
        servidor->encender();
    } catch (const std::exception &e) {
        showerror(QStringLiteral("No se pudo encender"),
                  QStringLiteral("No se pudo abrir la conexión con los teléfonos. Lo más probable es que el "
                                 "sistema ya esté abierto en otra ventana.\n\nDetalle: %1")
                      .arg(texto_del_error(e)),
                  this);
        return false;
    }
    _pintar();
    vigilancia->start();
    return true;
}

// Hides the code if it is visible; otherwise goes through the steps to show it. Leaving halfway,
// with no active employees or a cancelled question, keeps the server on if it was just started.
void TabAppMovil::_alternar_codigo()
{
    if (imagen_qr->isVisible()) {
        _ocultar_qr();
        return;
    }
    if (!servidor || !servidor->encendido()) {
        if (!_encender())
            return;
    }
    const Filas empleados = db.listar_empleados_activos();
    if (empleados.isEmpty())
        return;
    const auto elegido = preguntar_dueno(empleados);
    if (!elegido)
        return;
    // The owner is stored before drawing because both the code and the text beside it read it from
    // here.
    dueno = elegido;
    try {
        _mostrar_qr();
    } catch (const std::exception &e) {
        // The key could not be read or made (its protection failed): no code without it.
        dueno.reset();
        imagen_qr->hide();
        showerror(QStringLiteral("No se pudo mostrar el código"), texto_del_error(e), this);
    }
    // Runs after success and failure alike, since either one may have changed what is visible.
    _pintar();
}

void TabAppMovil::_mostrar_qr()
{
    // If building the text throws, neither the picture nor its visibility has changed yet.
    imagen_qr->setPixmap(QPixmap::fromImage(imagen_de_qr(texto_del_codigo())));
    imagen_qr->show();
}

void TabAppMovil::_ocultar_qr()
{
    imagen_qr->hide();
    // The picture is dropped as well as hidden because it contains the pairing key. Clearing the
    // owner makes the next linking ask again.
    imagen_qr->clear();
    dueno.reset();
    _pintar();
}

void TabAppMovil::_desvincular_todos()
{
    if (!askyesno(QStringLiteral("Desvincular todos los teléfonos"),
                  QStringLiteral("Se estrena la clave de la tienda. TODOS los teléfonos que ya estaban vinculados "
                                 "dejan de poder entregar lo que capturen hasta que vuelvan a escanear el código. Lo "
                                 "que tengan pendiente se queda guardado en cada teléfono.\n\n¿Continuar?"),
                  this))
        return;
    try {
        // The key is renewed before anything on screen changes, so a failure leaves the screen as
        // it was.
        servidor_movil::renovar_clave_de_vinculacion(db);
    } catch (const std::exception &e) {
        showerror(QStringLiteral("No se pudo desvincular"), texto_del_error(e), this);
        return;
    }
    // A code still on screen would carry the old key, which no longer links anything.
    _ocultar_qr();
    if (servidor) {
        servidor->anotar(QStringLiteral("Se desvincularon todos los teléfonos: clave nueva."));
        // Collects the note at once instead of waiting for the next tick of the timer.
        _vigilar();
    }
    showinfo(QStringLiteral("Listo"), QStringLiteral("Clave nueva. Vuelve a vincular cada teléfono con su código."),
             this);
}

// Leaving the screen ends the linking, so the key does not stay in the label and the next phone
// gets its own owner.
void TabAppMovil::hideEvent(QHideEvent *evento)
{
    vigilancia->stop();
    // The owner is checked too because Qt may already report the picture as not visible when a
    // parent window is being hidden, and the cleanup would then be skipped.
    if (imagen_qr->isVisible() || dueno) {
        imagen_qr->hide();
        imagen_qr->clear();
        dueno.reset();
        _pintar();
    }
    PantallaBase::hideEvent(evento);
}
