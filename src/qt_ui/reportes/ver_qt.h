#pragma once
// The small windows of the "Ver" menu that speak of the maker: how to reach them, and which
// version is installed with a check for a newer one.

#include "qt_ui/kit/marco_dialogo_qt.h"
#include "reportes/compatibilidad.h"
#include "reportes/contenido_ver.h"
#include "tienda/version.h"

#include <QThread>
#include <functional>
#include <optional>

class Database;
class DialogoReporte;
class QLabel;
class QMovie;
class QPushButton;

namespace ver_qt {

inline constexpr QLatin1StringView CORREO{"contacto@quorvel.com"};
inline constexpr QLatin1StringView SITIO{"https://www.quorvel.com"};
inline constexpr QLatin1StringView DOMINIO_SITIO{"quorvel.com"};
inline constexpr QLatin1StringView FACEBOOK{"https://www.facebook.com/quorvel"};
inline constexpr QLatin1StringView AZUL_FACEBOOK{"#1877F2"};
inline constexpr QLatin1StringView ARCHIVO_LOGO{"logo_quorvel.png"};
inline constexpr QLatin1StringView ARCHIVO_VIDEO{"contacto_video.gif"};
inline constexpr int ANCHO_VIDEO = 260;

// The query the version window runs on its worker; tests put a stand-in catalogue here.
std::function<version::Consulta()> &consulta_de_version();

struct MedidasPantalla
{
    int ancho = 1920;
    int alto = 1080;
    int escala = 100;
};
// The primary screen in device-independent pixels and its scale (logical dpi / 96, as a whole
// percent, ties to even); 1920 × 1080 at 100 without a screen.
MedidasPantalla medidas_de_pantalla();
// This computer measured; the screen is measured unless all three of its figures are given.
compatibilidad::Diagnostico diagnostico_equipo(std::optional<int> ancho = {},
                                               std::optional<int> alto = {},
                                               std::optional<int> escala = {});
// The compatibility page in the report preview without actions, built but not shown.
DialogoReporte *abrir_compatibilidad(QWidget *padre, Database &db);

} // namespace ver_qt

// Illustrated cards shown one at a time; "previous" and "next" wrap around the ends.
class DialogoPaginado : public DialogoConMarco
{
    Q_OBJECT
public:
    DialogoPaginado(QWidget *padre, Database &db, const QString &titulo, const QString &emoji,
                    const std::vector<contenido_ver::Tarjeta> &tarjetas, const QString &etiqueta,
                    const QString &texto_siguiente);

    void siguiente();
    void anterior();
    int indice() const { return indice_; }
    // The card drawn last, as shown.
    const QImage &imagen() const { return imagen_; }

    QLabel *lienzo = nullptr;
    QPushButton *boton_anterior = nullptr;
    QPushButton *boton_siguiente = nullptr;
    QPushButton *boton_cerrar = nullptr;

private:
    void pintar();

    Database &db_;
    QString titulo_;
    std::vector<contenido_ver::Tarjeta> tarjetas_;
    QString etiqueta_;
    int indice_ = 0;
    QImage imagen_;
};

namespace ver_qt {
// The tips and the guidelines, built but not shown.
DialogoPaginado *abrir_consejos(QWidget *padre, Database &db);
DialogoPaginado *abrir_lineamientos(QWidget *padre, Database &db);
// The about page in the report preview without actions, built but not shown.
DialogoReporte *abrir_nosotros(QWidget *padre, Database &db);
} // namespace ver_qt

class DialogoContacto : public DialogoConMarco
{
    Q_OBJECT
public:
    DialogoContacto(QWidget *padre, Database &db);
    void copiar_correo();

    QMovie *video = nullptr; // only when the animation file is there and valid
    QLabel *copiado = nullptr;
    QPushButton *boton_sitio = nullptr;
    QPushButton *boton_correo = nullptr;
    QPushButton *boton_facebook = nullptr;
    QPushButton *boton_cerrar = nullptr;

public slots:
    void done(int resultado) override;

protected:
    void closeEvent(QCloseEvent *evento) override;
};

// One version check off the interface thread; it touches no widget.
class _HiloVersion : public QThread
{
    Q_OBJECT
public:
    using QThread::QThread;
signals:
    void termino(bool exito, const QVariantMap &datos);

protected:
    void run() override;
};

class DialogoVersion : public DialogoConMarco
{
    Q_OBJECT
public:
    static constexpr int ANCHO_LOGO = 260;

    explicit DialogoVersion(QWidget *padre = nullptr, bool buscar_al_abrir = true);
    // Waits for a check still running: the worker never outlives its window.
    ~DialogoVersion() override;

    void buscar();
    void pintar_resultado(bool exito, const QVariantMap &datos);
    void _descargar();

    std::optional<QString> url_descarga;
    QLabel *logo = nullptr;
    QLabel *estado = nullptr;
    QPushButton *boton_descargar = nullptr;
    QPushButton *boton_buscar = nullptr;
    QPushButton *boton_cerrar = nullptr;
    _HiloVersion *hilo = nullptr;
};
