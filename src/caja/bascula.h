#pragma once
// The retail scale on a serial port: parsing what it sends, judging when the weight has settled,
// refusing overloads and weights above its capacity, and the commercial rounding of a weight
// before it enters a cart line. No windows here: the quantity dialog and the scale settings read
// the reading thread's published fields and show them.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

class Database;

namespace bascula {

inline constexpr double CAPACIDAD_MAXIMA_KG = 500.0;
inline constexpr int LECTURAS_IGUALES_PARA_ESTABLE = 3;
inline constexpr char COMANDO_PEDIR_PESO[] = "P";
inline constexpr double PASO_KG = 0.005;
// Kilograms per unit; the ounce is cut at nine decimals, as the scales print it.
inline constexpr double KG_POR_G = 0.001;
inline constexpr double KG_POR_LB = 0.45359237;
inline constexpr double KG_POR_OZ = 0.028349523;

// One parsed reading; never changed once built.
struct Lectura
{
    double kg = 0.0;     // may be negative (tare)
    bool estable = false;
    QString crudo;       // the line it came from, trimmed

    // Weights within 1e-9 kg and the same flag; the raw text does not count.
    bool operator==(const Lectura &otra) const;
};

// Failures to obtain a reliable weight; each carries its finished sentence.
class BasculaError : public std::runtime_error
{
public:
    explicit BasculaError(const QString &mensaje) : std::runtime_error(mensaje.toStdString()) {}
    QString mensaje() const { return QString::fromUtf8(what()); }
};
class SinRespuesta : public BasculaError
{
public:
    SinRespuesta();
};
class PesoInestable : public BasculaError
{
public:
    PesoInestable();
};
class FueraDeRango : public BasculaError
{
public:
    using BasculaError::BasculaError;
};

// The number times the factor of its unit (trimmed, any case); empty or unknown units are kilos.
double _a_kilos(double numero, const QString &unidad);

// One raw line to a reading, or nothing when it carries no weight (not an error: keep reading).
// Throws FueraDeRango on an overload ("OL") status line.
std::optional<Lectura> interpretar(const QByteArray &linea);
std::optional<Lectura> interpretar(const QString &linea);

// A source of lines.
class Fuente
{
public:
    virtual ~Fuente() = default;
    virtual void abrir() {}
    virtual void escribir(const QByteArray &) {}
    // One line as bytes (with its line feed when one came), empty when nothing came.
    virtual QByteArray leer_linea() = 0;
    virtual void cerrar() {}
    // May be called from another thread: a read under way, and every read after it until the
    // source is opened again, gives nothing at once. Stopping a reader must not wait for a device
    // that keeps trickling bytes without ever ending its line.
    virtual void interrumpir() {}
    // False when the last line ended by silence instead of a line feed.
    virtual bool ultima_linea_completa() const { return true; }
};

// The real port, on a POSIX descriptor: raw 8N1, no flow control, modem lines ignored, input
// waiting at open discarded; a line ends at a line feed or after 0.4 s without a byte.
class FuenteSerial : public Fuente
{
public:
    explicit FuenteSerial(QString puerto, int baudios = 9600);
    ~FuenteSerial() override;

    void abrir() override;
    void escribir(const QByteArray &datos) override;
    QByteArray leer_linea() override;
    void cerrar() override;
    void interrumpir() override;
    bool ultima_linea_completa() const override { return completa_; }
    bool abierta() const { return fd_ >= 0; }

    const QString puerto;
    const int baudios;
    const int bits = 8;
    const char paridad = 'N';
    const int parada = 1;
    const double tiempo_espera = 0.4;
    // A line longer than this is handed over in pieces, so one read never runs unbounded.
    static constexpr int LARGO_MAXIMO = 256;

private:
    int fd_ = -1;
    // Wakes a read waiting on the port (an eventfd, open while the port is).
    std::atomic<int> aviso_{-1};
    QByteArray pendiente_;
    bool completa_ = true;
};

// Scripted lines, for running the parsing, the judge and the rounding without a scale.
class FuenteSimulada : public Fuente
{
public:
    explicit FuenteSimulada(QStringList lineas, bool ciclico = false,
                            bool responde_a_comando = false);
    explicit FuenteSimulada(QList<QByteArray> lineas, bool ciclico = false,
                            bool responde_a_comando = false);

    void abrir() override { abierta = true; }
    void escribir(const QByteArray &datos) override;
    QByteArray leer_linea() override;
    void cerrar() override { abierta = false; }

    bool abierta = false;
    QList<QByteArray> escrito;

private:
    QList<QByteArray> lineas_;
    bool ciclico_;
    bool responde_a_comando_;
    int siguiente_ = 0;
    int pedidos_ = 0;
    mutable std::mutex m_;
};

// The stability judge.
class Estabilizador
{
public:
    explicit Estabilizador(int iguales = LECTURAS_IGUALES_PARA_ESTABLE,
                           std::optional<double> capacidad_kg = std::nullopt);
    // The stable reading or nothing; FueraDeRango above the capacity (state left as it was).
    std::optional<Lectura> alimentar(const std::optional<Lectura> &lectura);
    void reiniciar();

    const int iguales;
    const std::optional<double> capacidad_kg;

private:
    std::optional<Lectura> referencia_;
    int repeticiones_ = 0;
};

using Reloj = std::function<double()>; // monotonic seconds

class Bascula
{
public:
    explicit Bascula(std::shared_ptr<Fuente> fuente, bool por_pregunta = false,
                     QByteArray comando = QByteArray(COMANDO_PEDIR_PESO),
                     double capacidad_kg = CAPACIDAD_MAXIMA_KG,
                     int iguales_para_estable = LECTURAS_IGUALES_PARA_ESTABLE, Reloj reloj = {});

    void abrir();
    void cerrar();
    Estabilizador estabilizador() const;
    // One reading: in poll mode the command goes first. A line cut by silence is never taken as
    // flagged stable: it has to settle through the judge like any unflagged weight.
    std::optional<Lectura> leer();
    // Waits for a stable weight: SinRespuesta, PesoInestable or FueraDeRango otherwise.
    Lectura pesar(double espera_s = 6.0);

    const std::shared_ptr<Fuente> fuente;
    const bool por_pregunta;
    const QByteArray comando;
    const double capacidad_kg;
    const int iguales_para_estable;

private:
    Reloj reloj_;
};

// The reading thread. The interface thread reads the three published fields while the thread
// replaces them; each getter hands out a copy taken under the lock.
class LectorContinuo
{
public:
    explicit LectorContinuo(std::shared_ptr<Bascula> bascula, double pausa = 0.02);
    ~LectorContinuo();
    LectorContinuo(const LectorContinuo &) = delete;
    LectorContinuo &operator=(const LectorContinuo &) = delete;

    void iniciar();
    // Stops the thread (the read under way is interrupted, so whatever the device sends the
    // thread ends at once; the wait is bounded by `espera` all the same), forgets it and always
    // closes the scale. Harmless when called again or when it never started.
    void detener(double espera = 2.0);
    bool corriendo() const;

    std::optional<Lectura> ultima() const;
    std::optional<Lectura> ultima_estable() const;
    std::optional<QString> error() const;

private:
    void correr();
    void publicar(const std::optional<Lectura> &ultima, const std::optional<Lectura> &estable,
                  const std::optional<QString> &error, bool tocar_ultima, bool tocar_estable,
                  bool tocar_error);

    std::shared_ptr<Bascula> bascula_;
    const double pausa_;
    std::thread hilo_;
    std::atomic<bool> parar_{false};
    std::atomic<bool> termino_{false};

    mutable std::mutex m_;
    std::condition_variable cv_;
    std::optional<Lectura> ultima_;
    std::optional<Lectura> ultima_estable_;
    std::optional<QString> error_;
};

// The computer's serial ports (device, description): /dev/ttyUSB*, ttyACM*, ttyS*.
QList<QPair<QString, QString>> puertos_disponibles();

// The eight settings keys of the scale and their defaults.
struct Ajuste
{
    const char *clave;
    const char *por_omision;
};
inline constexpr Ajuste AJUSTES[] = {
    {"bascula_activa", "0"},         {"bascula_puerto", ""},
    {"bascula_baudios", "9600"},     {"bascula_por_pregunta", "0"},
    {"bascula_comando", "P"},        {"bascula_capacidad_kg", "40"},
    {"bascula_paso_kg", "0.005"},    {"bascula_redondeo_arriba", "0"},
};

struct AjustesBascula
{
    bool activa = false;
    QString puerto;
    int baudios = 9600;
    bool por_pregunta = false;
    QString comando = QStringLiteral("P");
    double capacidad_kg = 40.0;
    double paso_kg = PASO_KG;
    bool hacia_arriba = false;
};

// A decimal comma counts as a point; text that is not a number gives the fallback.
double _numero(const QString &texto, double respaldo);
// The settings with their defaults; never fails.
AjustesBascula ajustes_de(Database &db);
// The configured scale (not opened), or nothing when it is off or has no port.
std::shared_ptr<Bascula> desde_config(Database &db);
// The command text as ASCII bytes, other characters dropped; "P" when nothing is left.
QByteArray comando_en_bytes(const QString &texto);

// The weight to a whole number of steps in decimal arithmetic (2.65 at 0.1 gives 2.7), halves
// away from zero or always upwards, at the kilo's three decimals; a step of 0 or less only
// rounds to the gram.
double redondear_peso(double kg, double paso = PASO_KG, bool hacia_arriba = false);
// The only road from a scale weight to a cart line: the settings read afresh.
double peso_para_vender(double kg, Database &db);

} // namespace bascula
