#include "qt_ui/shell/actualizacion_qt.h"

#include "database/database.h"
#include "qt_ui/kit/estilos_qt.h"

#include <QDesktopServices>
#include <QMetaObject>
#include <QTimer>
#include <QUrl>

#include <mutex>
#include <pthread.h>
#include <thread>

// What the checker shares with its threads: the generation counter and the way back. A thread
// holds the link after the checker is gone; `buscador` is then null and the result is dropped.
struct BuscadorDeActualizaciones::Enlace
{
    std::mutex cerrojo;
    quint64 generacion = 0;
    BuscadorDeActualizaciones *buscador = nullptr;
};

QString direccion_del_catalogo(Database &db)
{
    const QString por_omision = QString::fromLatin1(version::URL_CATALOGO);
    // The version check is advisory and silent: an unread address is the published one.
    try {
        const QString url =
            db.get_config(QString::fromLatin1(version::CLAVE_URL_CATALOGO), por_omision).trimmed();
        return url.isEmpty() ? por_omision : url;
    } catch (...) {
        return por_omision;
    }
}

ConsultaDeVersion consulta_en(const QString &url)
{
    const QString direccion = url.isEmpty() ? QString::fromLatin1(version::URL_CATALOGO) : url;
    return [direccion] { return version::consultar_ultima_version(direccion); };
}

BuscadorDeActualizaciones::BuscadorDeActualizaciones(QObject *padre, ConsultaDeVersion consultar,
                                                     const QString &instalada)
    : QObject(padre), consultar_(consultar ? std::move(consultar) : consulta_en(QString())),
      instalada_(instalada.isNull() ? QString::fromLatin1(version::VERSION) : instalada),
      enlace_(std::make_shared<Enlace>())
{
    enlace_->buscador = this;
    primera_ = new QTimer(this);
    primera_->setSingleShot(true);
    periodico_ = new QTimer(this);
    reintento_ = new QTimer(this);
    reintento_->setSingleShot(true);
    reintento_->setInterval(actualizacion::REINTENTO_MS);
    for (QTimer *t : {primera_, periodico_, reintento_})
        connect(t, &QTimer::timeout, this, &BuscadorDeActualizaciones::buscar);
}

BuscadorDeActualizaciones::~BuscadorDeActualizaciones()
{
    // Cut the way back before the object goes: a thread that already posted its result had it
    // queued for this object, and Qt discards the events of an object when it is destroyed.
    std::lock_guard<std::mutex> cerrado(enlace_->cerrojo);
    ++enlace_->generacion;
    enlace_->buscador = nullptr;
}

quint64 BuscadorDeActualizaciones::generacion() const
{
    std::lock_guard<std::mutex> cerrado(enlace_->cerrojo);
    return enlace_->generacion;
}

quint64 BuscadorDeActualizaciones::nueva_generacion()
{
    std::lock_guard<std::mutex> cerrado(enlace_->cerrojo);
    return ++enlace_->generacion;
}

void BuscadorDeActualizaciones::iniciar(int primera_ms, int cada_ms)
{
    primera_->start(primera_ms);
    periodico_->start(cada_ms);
}

void BuscadorDeActualizaciones::detener()
{
    primera_->stop();
    periodico_->stop();
    reintento_->stop();
    nueva_generacion();
}

void BuscadorDeActualizaciones::buscar()
{
    const quint64 generacion = nueva_generacion();
    std::thread hilo([enlace = enlace_, consultar = consultar_, generacion] {
        pthread_setname_np(pthread_self(), "actualizacion");
        version::Consulta resultado;
        try {
            resultado = consultar();
        } catch (const std::exception &e) {
            resultado = version::Consulta{};
            resultado.datos["error"] = std::string(e.what());
        } catch (...) {
            resultado = version::Consulta{};
            resultado.datos["error"] = "Falló la consulta de la versión.";
        }
        std::lock_guard<std::mutex> cerrado(enlace->cerrojo);
        BuscadorDeActualizaciones *buscador = enlace->buscador;
        if (!buscador)
            return;
        QMetaObject::invokeMethod(
            buscador,
            [buscador, resultado = std::move(resultado), generacion] {
                buscador->recibir(resultado.ok, resultado.datos, generacion);
            },
            Qt::QueuedConnection);
    });
    // A daemon: it never keeps the program from ending.
    hilo.detach();
}

void BuscadorDeActualizaciones::recibir(bool ok, const Registro &datos, quint64 generacion)
{
    if (generacion != this->generacion())
        return;
    if (!ok) {
        reintento_->start();
        return;
    }
    reintento_->stop();
    const QString publicada = texto_de(datos, "version");
    if (!version::hay_version_nueva(instalada_, publicada))
        return;
    if (avisada_ && *avisada_ == publicada)
        return;
    avisada_ = publicada;
    emit nueva(datos);
}

// ---- The button -----------------------------------------------------------------------

BotonActualizacion::BotonActualizacion(QWidget *padre, AbrirPagina abrir_pagina)
    : QPushButton(actualizacion::TEXTO.toString(), padre),
      pagina(QString::fromLatin1(version::PAGINA_DEL_SISTEMA)),
      abrir_pagina_(abrir_pagina ? std::move(abrir_pagina) : AbrirPagina([](const QString &url) {
          QDesktopServices::openUrl(QUrl(url));
      }))
{
    setObjectName(QStringLiteral("actualizacion"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(
        estilo_boton(QString(actualizacion::ACTUALIZAR), QString(actualizacion::ACTUALIZAR_TEXTO),
                     QString(actualizacion::ACTUALIZAR_CLARO), QString(actualizacion::ACTUALIZAR)));
    connect(this, &QPushButton::clicked, this, &BotonActualizacion::abrir);
    hide();
}

namespace {

// The size as the catalogue gives it, or empty when it is missing, empty or zero.
QString texto_del_peso(const Registro &datos)
{
    if (numero_json_de(datos, "peso_mb") == 0.0)
        return QString();
    return texto_de(datos, "peso_mb");
}

} // namespace

void BotonActualizacion::mostrar(const Registro &datos)
{
    publicada = texto_de(datos, "version");
    const QString peso = texto_del_peso(datos);
    const QString con_peso = peso.isEmpty() ? QString() : QStringLiteral(" (%1 MB)").arg(peso);
    setToolTip(QStringLiteral("Ya salió la versión %1%2. Tienes la %3.\nClic para ir a la página "
                              "del sistema y ver lo que trae.")
                   .arg(publicada, con_peso, QString::fromLatin1(version::VERSION)));
    show();
}

void BotonActualizacion::abrir()
{
    // Only a secure address ever reaches the browser.
    if (version::es_direccion_segura(pagina))
        abrir_pagina_(pagina);
}
