/*
 * Builds the windows that present the program and its maker: paged cards, an about page, a
 * compatibility report, contact details and a version check. The page reports become a HojaReporte
 * handed to a DialogoReporte, while the cards are redrawn as an image at every page turn. The
 * version window sends its query to a worker thread and gets the answer back as a queued signal,
 * so widgets are touched only on the interface thread. Links from the contact and version windows
 * leave through one helper, abrir. The opening functions return the dialogue and leave showing it
 * to the caller.
 */
#include "qt_ui/reportes/ver_qt.h"

#include "qt_ui/kit/a_salvo_qt.h"
#include "nucleo/rutas.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/iconos_qt.h"
#include "qt_ui/reportes/reporte_salida_qt.h"
#include "nucleo/paleta.h"
#include "reportes/reporte_tarjetas.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <cmath>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMovie>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace ver_qt {

// Returns a reference to a single shared function, so assigning through it changes the query for
// every later check. The worker thread reads it in run() without a lock, so replace it before a
// check starts, not during one.
std::function<version::Consulta()> &consulta_de_version()
{
    static std::function<version::Consulta()> consulta = [] {
        return version::consultar_ultima_version();
    };
    return consulta;
}

MedidasPantalla medidas_de_pantalla()
{
    MedidasPantalla m;
    const QScreen *pantalla = QGuiApplication::primaryScreen();
    // With no screen the struct keeps its member defaults, so callers get usable figures and need
    // no error path.
    if (!pantalla)
        return m;
    m.ancho = pantalla->geometry().width();
    m.alto = pantalla->geometry().height();
    // 96 dpi counts as 100 percent: 120 dpi gives 125, and 110 dpi gives 114.58, rounded to 115.
    m.escala = int(std::nearbyint(pantalla->logicalDotsPerInch() / 96.0 * 100.0));
    return m;
}

compatibilidad::Diagnostico diagnostico_equipo(std::optional<int> ancho, std::optional<int> alto,
                                               std::optional<int> escala)
{
    // The three figures describe one screen and are taken as a set. If one is missing, all are
    // measured again, so passing only 1366 and 768 discards both. After this block the three
    // optionals hold a value, which the dereferences below rely on.
    if (!ancho || !alto || !escala) {
        const MedidasPantalla m = medidas_de_pantalla();
        ancho = m.ancho;
        alto = m.alto;
        escala = m.escala;
    }
    return compatibilidad::diagnosticar(compatibilidad::sondas_del_equipo(rutas::BASE_DIR()),
                                        *ancho, *alto, *escala);
}

DialogoReporte *abrir_compatibilidad(QWidget *padre, Database &db)
{
    const HojaReporte hoja = compatibilidad::generar_compatibilidad_imagen(
        nombre_negocio(db), 900, diagnostico_equipo());
    return new DialogoReporte(padre, db, hoja, QStringLiteral("compatibilidad.pdf"), false);
}

} // namespace ver_qt

using namespace ver_qt;

namespace {

void abrir(const QString &direccion)
{
    // The opener is fetched at each call instead of being kept, so whichever one is in place at
    // the moment of the click is used.
    abridor_de_enlaces()(QUrl(direccion));
}

QString ruta_en_programa(QLatin1StringView archivo)
{
    // Resolves against the program's folder, not the working directory, which depends on how the
    // program was started. It only joins the path: callers must deal with a file that is not
    // there.
    return QDir(rutas::BASE_DIR()).filePath(QString(archivo));
}

} // namespace

// ---- Cards ---------------------------------------------------------------------------------

DialogoPaginado::DialogoPaginado(QWidget *padre, Database &db, const QString &titulo,
                                 const QString &emoji,
                                 const std::vector<contenido_ver::Tarjeta> &tarjetas,
                                 const QString &etiqueta, const QString &texto_siguiente)
    : DialogoConMarco(padre), db_(db), titulo_(titulo), tarjetas_(tarjetas), etiqueta_(etiqueta)
{
    QVBoxLayout *cuerpo = armar_marco(emoji, titulo, 680);
    lienzo = new QLabel(this);
    lienzo->setAlignment(Qt::AlignCenter);
    lienzo->setStyleSheet(QStringLiteral("background: #dddddd;"));
    cuerpo->addWidget(lienzo, 1);

    auto *fila = new QHBoxLayout;
    fila->addStretch(1);
    const QString neutro(TEXTO_BOTON_NEUTRO);
    boton_anterior = boton_de_dialogo(QStringLiteral("◀ Anterior"), QString(FONDO_ALT), neutro, 36, this);
    boton_siguiente = boton_de_dialogo(texto_siguiente, PRIMARIO(), QStringLiteral("white"), 36, this);
    boton_cerrar = boton_de_dialogo(QStringLiteral("Cerrar"), QString(FONDO_ALT), neutro, 36, this);
    for (QPushButton *b : {boton_anterior, boton_siguiente, boton_cerrar})
        fila->addWidget(b);
    fila->addStretch(1);
    cuerpo->addSpacing(10);
    cuerpo->addLayout(fila);
    connect(boton_anterior, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo mostrar"), [this] { anterior(); }));
    connect(boton_siguiente, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo mostrar"), [this] { siguiente(); }));
    connect(boton_cerrar, &QPushButton::clicked, this, &QDialog::reject);
    // The first card is drawn last, because pintar() writes into lienzo, which must already exist.
    pintar();
}

void DialogoPaginado::siguiente()
{
    // An empty list must stop here: the remainder below would divide by zero.
    if (tarjetas_.empty())
        return;
    // Wraps past the end: with 3 cards, index 2 becomes 3 % 3 = 0.
    indice_ = (indice_ + 1) % int(tarjetas_.size());
    pintar();
}

void DialogoPaginado::anterior()
{
    if (tarjetas_.empty())
        return;
    const int n = int(tarjetas_.size());
    // Adding n first keeps the value from going negative, since in C++ -1 % 3 is -1. With 3 cards,
    // index 0 becomes (0 - 1 + 3) % 3 = 2.
    indice_ = (indice_ - 1 + n) % n;
    pintar();
}

void DialogoPaginado::pintar()
{
    // With no cards the label stays blank and imagen_ stays a null image.
    if (tarjetas_.empty())
        return;
    // The index is in range because siguiente() and anterior() keep it between 0 and size - 1, and
    // the card list does not change after construction.
    const contenido_ver::Tarjeta &t = tarjetas_[size_t(indice_)];
    // The card number is passed counting from 1, so index 0 of 5 is drawn as 1 of 5. The business
    // name is asked for again at each drawing. The result is kept in imagen_ so that imagen()
    // returns exactly what the label shows.
    imagen_ = reporte::generar_consejo_imagen(nombre_negocio(db_), indice_ + 1,
                                              int(tarjetas_.size()), t.titulo, t.texto, t.icono,
                                              640, titulo_, etiqueta_)
                  .imagen_completa();
    lienzo->setPixmap(pixmap_de(imagen_));
}

namespace ver_qt {

DialogoPaginado *abrir_consejos(QWidget *padre, Database &db)
{
    return new DialogoPaginado(padre, db, QStringLiteral("Consejos del sistema"),
                               QStringLiteral("💡"), contenido_ver::CONSEJOS_SISTEMA(),
                               QStringLiteral("Consejo"), QStringLiteral("Siguiente consejo ▶"));
}

DialogoReporte *abrir_nosotros(QWidget *padre, Database &db)
{
    const contenido_ver::Nosotros &n = contenido_ver::NOSOTROS();
    const HojaReporte hoja =
        reporte::generar_nosotros_imagen(n.marca, n.subtitulo_marca, nombre_negocio(db), n.parrafos,
                                         n.mision_titulo, n.mision_texto, n.cierre, 900);
    return new DialogoReporte(padre, db, hoja, QStringLiteral("nosotros.pdf"), false);
}

DialogoPaginado *abrir_lineamientos(QWidget *padre, Database &db)
{
    // Same window class as the tips: only the title, icon, card list, card label and text of the
    // next button differ.
    return new DialogoPaginado(padre, db, QStringLiteral("Lineamientos"), QStringLiteral("📖"),
                               contenido_ver::LINEAMIENTOS_SISTEMA(),
                               QStringLiteral("Lineamiento"), QStringLiteral("Siguiente ▶"));
}

} // namespace ver_qt

// ---- Contact ---------------------------------------------------------------------------------

DialogoContacto::DialogoContacto(QWidget *padre, Database &)
    : DialogoConMarco(padre)
{
    QVBoxLayout *v = armar_marco(QStringLiteral("📞"), QStringLiteral("Contacto"), 460);
    v->setContentsMargins(24, 18, 24, 20);

    const QString gif = ruta_en_programa(ARCHIVO_VIDEO);
    // The animation is optional. If the file is absent or QMovie cannot read it, no label is added
    // and video stays null, which is why done() and closeEvent() test it first.
    if (QFile::exists(gif)) {
        auto *m = new QMovie(gif, QByteArray(), this);
        if (m->isValid()) {
            video = m;
            // Keeps the decoded frames in memory, so repeated loops do not decode the file again.
            video->setCacheMode(QMovie::CacheAll);
            // Frames are forced into a 260 by 260 square, so an animation that is not square would
            // be stretched.
            video->setScaledSize(QSize(ANCHO_VIDEO, ANCHO_VIDEO));
            auto *lienzo = new QLabel(this);
            lienzo->setAlignment(Qt::AlignCenter);
            lienzo->setMovie(video);
            v->addWidget(lienzo, 0, Qt::AlignHCenter);
            v->addSpacing(16);
            video->start();
        } else {
            delete m;
        }
    }
    // The button shows the short domain but opens the full address in SITIO; the two constants
    // have to be changed together.
    boton_sitio = boton_de_dialogo(QStringLiteral("🌐  ") + QString(DOMINIO_SITIO), PRIMARIO(),
                                   QStringLiteral("white"), 34, this);
    connect(boton_sitio, &QPushButton::clicked, this, [] { abrir(QString(SITIO)); });
    v->addWidget(boton_sitio);
    v->addSpacing(8);
    boton_correo = boton_de_dialogo(QStringLiteral("✉  ") + QString(CORREO), QString(FONDO_ALT),
                                    QString(TEXTO_BOTON_NEUTRO), 34, this);
    connect(boton_correo, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo copiar"), [this] { copiar_correo(); }));
    v->addWidget(boton_correo);
    copiado = new QLabel(this);
    copiado->setStyleSheet(QStringLiteral("color: %1;").arg(QString(EXITO)));
    v->addWidget(copiado);
    v->addSpacing(8);
    boton_facebook = boton_de_dialogo(QStringLiteral("Síguenos en Facebook"),
                                      QString(AZUL_FACEBOOK), QStringLiteral("white"), 34, this);
    connect(boton_facebook, &QPushButton::clicked, this, [] { abrir(QString(FACEBOOK)); });
    v->addWidget(boton_facebook);
    v->addStretch(1);
    auto *fila = new QHBoxLayout;
    fila->addStretch(1);
    boton_cerrar = boton_de_dialogo(QStringLiteral("Cerrar"), QString(FONDO_ALT),
                                    QString(TEXTO_BOTON_NEUTRO), 34, this);
    connect(boton_cerrar, &QPushButton::clicked, this, &QDialog::reject);
    fila->addWidget(boton_cerrar);
    v->addLayout(fila);
}

void DialogoContacto::copiar_correo()
{
    // The copy and its notice come before the mail link, so the address is already on the
    // clipboard even if no mail program answers.
    QApplication::clipboard()->setText(QString(CORREO));
    copiado->setText(QStringLiteral("Dirección copiada al portapapeles"));
    abrir(QStringLiteral("mailto:") + QString(CORREO));
}

void DialogoContacto::done(int resultado)
{
    // QDialog's accept() and reject() both end in done(), so the animation stops here for either.
    // A closed dialogue may still exist, and its movie would otherwise keep running unseen.
    if (video)
        video->stop();
    DialogoConMarco::done(resultado);
}

void DialogoContacto::closeEvent(QCloseEvent *evento)
{
    // Closing the window may also lead to done(); stopping a movie that is already stopped does
    // nothing.
    if (video)
        video->stop();
    DialogoConMarco::closeEvent(evento);
}

// ---- Version ---------------------------------------------------------------------------------

void _HiloVersion::run()
{
    version::Consulta c;
    try {
        // An exception must not escape a thread's run(), as that would end the program. A
        // std::exception is turned into an ordinary failed result, with its message under "error",
        // where pintar_resultado() looks for it.
        c = consulta_de_version()();
    } catch (const std::exception &e) {
        c.ok = false;
        c.datos = Registro{{"error", e.what()}};
    }
    QVariantMap datos;
    // The JSON object is flattened into a QVariantMap, a type Qt can carry in a queued signal.
    // Data that is not an object yields an empty map, and a failed check then shows the generic
    // message.
    if (c.datos.is_object())
        for (auto it = c.datos.begin(); it != c.datos.end(); ++it)
            datos.insert(QString::fromStdString(it.key()), variant_de_json(it.value()));
    emit termino(c.ok, datos);
}

DialogoVersion::DialogoVersion(QWidget *padre, bool buscar_al_abrir) : DialogoConMarco(padre)
{
    setWindowTitle(QStringLiteral("Versión"));
    poner_icono_ventana(this, QStringLiteral("ℹ"));
    setModal(true);
    setMinimumWidth(420);
    setStyleSheet(hoja_de(padre));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(40, 28, 40, 22);
    v->setAlignment(Qt::AlignHCenter);

    logo = new QLabel(this);
    logo->setAlignment(Qt::AlignCenter);
    QImageReader lector(ruta_en_programa(ARCHIVO_LOGO));
    const QImage imagen = lector.read();
    // A null image covers both a missing file and one that cannot be decoded; the name is then
    // written as text in place of the logo.
    if (!imagen.isNull()) {
        logo->setPixmap(QPixmap::fromImage(
            imagen.scaledToWidth(ANCHO_LOGO, Qt::SmoothTransformation)));
        logo->setStyleSheet(
            QStringLiteral("background: white; border-radius: 10px; padding: 14px;"));
    } else {
        logo->setText(QStringLiteral("Quorvel"));
        logo->setStyleSheet(QStringLiteral("color: %1; font-size: 16pt; font-weight: 600;")
                                .arg(PRIMARIO()));
    }
    v->addWidget(logo, 0, Qt::AlignHCenter);
    v->addSpacing(16);
    auto *numero = new QLabel(QStringLiteral("Versión ") + QString::fromLatin1(version::VERSION),
                              this);
    numero->setAlignment(Qt::AlignCenter);
    numero->setStyleSheet(QStringLiteral("font-weight: 600;"));
    v->addWidget(numero);
    auto *sistema = texto_con_rol(QStringLiteral("Sistema de Velostra"), QStringLiteral("ayuda"),
                                  this, false);
    sistema->setAlignment(Qt::AlignCenter);
    v->addWidget(sistema);
    v->addSpacing(14);
    estado = texto_con_rol(QString(), QStringLiteral("ayuda"), this);
    estado->setAlignment(Qt::AlignCenter);
    v->addWidget(estado);

    boton_descargar = boton_de_dialogo(QStringLiteral("⬇  Descargar la nueva versión"),
                                       QString(EXITO), QStringLiteral("white"), 34, this);
    // Stays hidden until pintar_resultado() finds a newer version.
    boton_descargar->hide();
    boton_buscar = boton_de_dialogo(QStringLiteral("Buscar actualizaciones"), QString(FONDO_ALT),
                                    QString(TEXTO_BOTON_NEUTRO), 34, this);
    boton_cerrar = boton_de_dialogo(QStringLiteral("Cerrar"), QString(FONDO_ALT),
                                    QString(TEXTO_BOTON_NEUTRO), 34, this);
    connect(boton_descargar, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo abrir"), [this] { _descargar(); }));
    connect(boton_buscar, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo buscar"), [this] { buscar(); }));
    connect(boton_cerrar, &QPushButton::clicked, this, &QDialog::reject);
    v->addWidget(boton_descargar);
    v->addWidget(boton_buscar);
    v->addSpacing(10);
    v->addWidget(boton_cerrar);

    // Must remain the last step: buscar() hides buttons and writes to the status label, all of
    // which have to exist by then.
    if (buscar_al_abrir)
        buscar();
}

DialogoVersion::~DialogoVersion()
{
    // The query ends by itself within its time-out; the result then goes nowhere.
    if (hilo) {
        // Disconnecting first keeps a result that arrives during the wait from being queued for a
        // window being destroyed. The wait is needed because the worker is a child of this window,
        // and Qt aborts the program if a QThread is destroyed while running.
        disconnect(hilo, nullptr, this, nullptr);
        hilo->wait();
    }
}

void DialogoVersion::buscar()
{
    // Hiding the search button also prevents a second click while a check runs; pintar_resultado()
    // shows it again on every outcome.
    boton_buscar->hide();
    boton_descargar->hide();
    estado->setText(QStringLiteral("Buscando actualizaciones…"));
    if (hilo) {
        // A finished worker is replaced; only one check runs at a time.
        hilo->wait();
        delete hilo;
    }
    hilo = new _HiloVersion(this);
    // run() emits from the worker thread, and the queued connection moves the slot to the
    // interface thread, where widgets may be changed. It is made before start() so that a quick
    // answer is not lost.
    connect(hilo, &_HiloVersion::termino, this, &DialogoVersion::pintar_resultado,
            Qt::QueuedConnection);
    hilo->start();
}

void DialogoVersion::pintar_resultado(bool exito, const QVariantMap &datos)
{
    // A failure leaves the download button hidden and offers the search again, with the reported
    // error or a generic text.
    if (!exito) {
        const QString error = datos.value(QStringLiteral("error")).toString();
        estado->setText(error.isEmpty() ? QStringLiteral("No se pudo consultar.") : error);
        boton_buscar->show();
        return;
    }
    const QString publicada = datos.value(QStringLiteral("version")).toString();
    if (version::hay_version_nueva(QString::fromLatin1(version::VERSION), publicada)) {
        const QString url = datos.value(QStringLiteral("url")).toString();
        // An empty address is stored as no value, which leaves _descargar() without a catalogue
        // address to open.
        url_descarga = url.isEmpty() ? std::nullopt : std::optional<QString>(url);
        QString texto = QStringLiteral("Hay una versión nueva en la página: ") + publicada;
        const QVariant peso = datos.value(QStringLiteral("peso_mb"));
        // The size is optional: a missing, null or zero value, or text that is not a number, adds
        // nothing. A value of 85.5 adds "(85.5 MB)".
        if (peso.isValid() && !peso.isNull() && peso.toDouble() != 0)
            texto += QStringLiteral("  (%1 MB)").arg(peso.toString());
        estado->setText(texto);
        boton_descargar->show();
    } else {
        estado->setText(QStringLiteral("Tu sistema está actualizado."));
    }
    boton_buscar->show();
}

void DialogoVersion::_descargar()
{
    // Only an https address goes to the browser; anything else sends to the downloads page.
    const QString url = url_descarga.value_or(QString());
    abrir(version::es_direccion_segura(url) ? url
                                            : QString::fromLatin1(version::PAGINA_DESCARGAS));
}
