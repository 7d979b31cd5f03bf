#pragma once
// The background check for a newer published version and the top-bar button that announces it.
// No internet is the normal case at a shop's counter: a check never shows a box, never takes the
// focus and never holds up the window; a failure only schedules another try.
//
// Each check runs the query on its own detached thread. The result comes back to the interface
// thread by a queued call and counts only when it carries the current generation: starting a
// newer check or stopping the checker makes every older result stale. The thread reaches the
// checker only through a shared link that the checker cuts, under its lock, when it is
// destroyed, so a late result never touches a destroyed object.

#include "nucleo/registro.h"
#include "tienda/version.h"

#include <QObject>
#include <QPushButton>
#include <QString>
#include <QStringView>
#include <functional>
#include <memory>
#include <optional>

class Database;
class QTimer;

namespace actualizacion {
inline constexpr QStringView TEXTO{u"Nueva Actualización Disponible"};
inline constexpr QLatin1StringView ACTUALIZAR{"#1ccfd4"};
inline constexpr QLatin1StringView ACTUALIZAR_TEXTO{"#1f1f1c"};
inline constexpr QLatin1StringView ACTUALIZAR_CLARO{"#7be6e9"};
inline constexpr int PRIMERA_CONSULTA_MS = 5000;
inline constexpr int ENTRE_CONSULTAS_MS = 21600000; // 6 hours
inline constexpr int REINTENTO_MS = 300000;         // 5 minutes after a failure
} // namespace actualizacion

// The query one check runs (off the interface thread: it must touch no widget and no database).
using ConsultaDeVersion = std::function<version::Consulta()>;

// The catalogue address the shop uses: setting version::CLAVE_URL_CATALOGO, else the built-in one.
QString direccion_del_catalogo(Database &db);
// The query of the published catalogue at `url` (the built-in address when empty).
ConsultaDeVersion consulta_en(const QString &url);

class BuscadorDeActualizaciones : public QObject
{
    Q_OBJECT
public:
    // Without `consultar` the built-in catalogue address is asked; without `instalada`,
    // version::VERSION is the installed version.
    explicit BuscadorDeActualizaciones(QObject *padre = nullptr, ConsultaDeVersion consultar = {},
                                       const QString &instalada = QString());
    ~BuscadorDeActualizaciones() override;

    // First check after `primera_ms`, then one every `cada_ms`.
    void iniciar(int primera_ms = actualizacion::PRIMERA_CONSULTA_MS,
                 int cada_ms = actualizacion::ENTRE_CONSULTAS_MS);
    // Stops the three timers and discards any check still running; harmless when repeated.
    void detener();
    // Starts one check now on a new thread and returns at once.
    void buscar();

    QString instalada() const { return instalada_; }
    // The published version already announced, or nothing.
    std::optional<QString> avisada() const { return avisada_; }
    // The current generation: results of any other one are dropped.
    quint64 generacion() const;

    QTimer *temporizador_primera() const { return primera_; }
    QTimer *temporizador_periodico() const { return periodico_; }
    QTimer *temporizador_reintento() const { return reintento_; }

signals:
    // On the interface thread, once per newer version: the query's success data.
    void nueva(const Registro &datos);

private:
    struct Enlace;
    void recibir(bool ok, const Registro &datos, quint64 generacion);
    quint64 nueva_generacion();

    ConsultaDeVersion consultar_;
    QString instalada_;
    std::optional<QString> avisada_;
    std::shared_ptr<Enlace> enlace_;
    QTimer *primera_ = nullptr;
    QTimer *periodico_ = nullptr;
    QTimer *reintento_ = nullptr;
};

// Opens a web address (by default through the desktop's handler).
using AbrirPagina = std::function<void(const QString &url)>;

class BotonActualizacion : public QPushButton
{
    Q_OBJECT
public:
    explicit BotonActualizacion(QWidget *padre = nullptr, AbrirPagina abrir_pagina = {});

    // Announces the published version of `datos` (tooltip with its size when known) and shows.
    void mostrar(const Registro &datos);
    // The product page; opened only when it is an https address.
    void abrir();

    QString pagina;
    QString publicada;

private:
    AbrirPagina abrir_pagina_;
};
