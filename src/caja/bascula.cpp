/*
 * Turns the bytes of a serial scale into a weight in kilos that can be sold. A source delivers
 * lines, `interpretar` makes a reading of each, and Estabilizador decides when the weight has
 * settled, either because the scale says so or because equal readings repeat. Bascula joins these
 * for one weighing in `pesar`, while LectorContinuo repeats the read on its own thread and leaves
 * the latest reading, stable weight and error behind a mutex. That thread must have ended before
 * the port is closed, which is why `detener` interrupts, joins and only then closes. The last
 * functions build the scale from the stored settings and round the weight to the configured step.
 */
#include "caja/bascula.h"

#include "database/database.h"
#include "nucleo/numeros.h"
#include "nucleo/unidades.h"

#include <QFile>
#include <QRegularExpression>
#include <QSerialPortInfo>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

namespace bascula {

namespace {

QString texto_del_sistema(int codigo) { return QString::fromLocal8Bit(std::strerror(codigo)); }

// Seconds from an arbitrary origin, good only for differences; changing the system's date does not
// move it.
double reloj_monotono()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The number as the scale wrote it; a decimal comma is a point.
std::optional<double> leer_cifra(QString texto)
{
    texto.remove(QLatin1Char(' '));
    texto.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = texto.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// The decimal form is tried first; the other way round "1.25" would match as just 1. It holds
// exactly one capture group, which the patterns below count on for their group numbers.
const QString NUMERO = QStringLiteral(R"((\d*[.,]\d+|\d+))");

const QRegularExpression &TOLEDO()
{
    // For "ST,GS,+ 1.250kg" the groups are the status, GS or NT, the sign, the number and the
    // unit. The end is not anchored, so text after the unit is tolerated.
    static const QRegularExpression re(QStringLiteral(R"(^\s*(ST|US|OL)\s*,\s*(GS|NT)\s*,\s*([+-]?)\s*)")
                                       + NUMERO + QStringLiteral(R"(\s*([A-Za-z]*))"));
    return re;
}
const QRegularExpression &CON_SIGNO()
{
    // Anchored at both ends: the line must be a sign, a number and perhaps a unit, nothing else.
    static const QRegularExpression re(QStringLiteral(R"(^([+-])\s*)") + NUMERO
                                       + QStringLiteral(R"(\s*([A-Za-z]*)\s*$)"));
    return re;
}
const QRegularExpression &NUMERO_SUELTO()
{
    // Not anchored, so it finds the first number anywhere in the line, as in "P 1.25 kg".
    static const QRegularExpression re(QStringLiteral(R"(([+-]?))") + NUMERO
                                       + QStringLiteral(R"(\s*([A-Za-z]*))"));
    return re;
}

// A decimal written as an integer mantissa and a power of ten.
struct Decimal
{
    __int128 mantisa = 0;
    int exponente = 0;
};

// Reads the shortest text of a double ("2.65", "1e-05", "-0.003").
std::optional<Decimal> a_decimal(double x)
{
    const std::string t = texto_corto(x).toStdString();
    Decimal d;
    bool negativo = false;
    size_t i = 0;
    if (i < t.size() && (t[i] == '-' || t[i] == '+'))
        negativo = t[i++] == '-';
    int digitos = 0;
    bool tras_punto = false;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '.') {
            tras_punto = true;
        } else if (c >= '0' && c <= '9') {
            // Thirty digits fit with room to spare in a 128-bit integer; the limit keeps the
            // multiplication below from overflowing.
            if (++digitos > 30)
                return std::nullopt;
            d.mantisa = d.mantisa * 10 + (c - '0');
            if (tras_punto)
                --d.exponente;
        } else if (c == 'e' || c == 'E') {
            // Added to the decimals already counted: "1.5e-07" has mantissa 15 and exponent -1 - 7
            // = -8.
            d.exponente += std::stoi(t.substr(i + 1));
            break;
        } else {
            return std::nullopt;
        }
    }
    if (negativo)
        d.mantisa = -d.mantisa;
    return d;
}

// `n` must not be negative. The caller stays at 18 or less, far from the 38 digits that the type
// can hold.
__int128 potencia_de_diez(int n)
{
    __int128 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// Written by hand because QString has no conversion for 128-bit integers. Zero is answered apart,
// since the digit loop would leave the text empty.
QString texto_de_entero(__int128 v)
{
    if (v == 0)
        return QStringLiteral("0");
    const bool negativo = v < 0;
    if (negativo)
        v = -v;
    QString s;
    while (v > 0) {
        s.prepend(QChar(char('0' + int(v % 10))));
        v /= 10;
    }
    return negativo ? QLatin1Char('-') + s : s;
}

} // namespace

// The raw text is not compared: two lines written differently are equal if weight and stability
// agree.
bool Lectura::operator==(const Lectura &otra) const
{
    return std::fabs(kg - otra.kg) < 1e-9 && estable == otra.estable;
}

SinRespuesta::SinRespuesta()
    : BasculaError(QStringLiteral("La báscula no mandó nada. Revisa que esté encendida y que el "
                                  "cable esté conectado en el puerto configurado."))
{}

PesoInestable::PesoInestable()
    : BasculaError(QStringLiteral(
        "El peso no se estacionó. Acomoda el material en el plato y vuelve a pesar."))
{}

double _a_kilos(double numero, const QString &unidad)
{
    const QString u = unidad.trimmed().toLower();
    if (u == QLatin1String("g"))
        return numero * KG_POR_G;
    if (u == QLatin1String("lb"))
        return numero * KG_POR_LB;
    if (u == QLatin1String("oz"))
        return numero * KG_POR_OZ;
    return numero; // "kg", empty or a unit we do not know
}

std::optional<Lectura> interpretar(const QByteArray &linea)
{
    // Bytes above 127 are dropped before decoding, so noise on the line cannot become a character.
    QByteArray ascii;
    ascii.reserve(linea.size());
    for (char c : linea)
        if (static_cast<unsigned char>(c) < 128)
            ascii.append(c);
    return interpretar(QString::fromLatin1(ascii));
}

// Tries the strictest pattern first and the loose one last, because the loose one would also match
// the others and lose the status. Only a line with a status can come out stable; the rest are
// marked unstable and have to prove themselves by repetition. Blank text or text with no number
// gives nothing.
std::optional<Lectura> interpretar(const QString &linea_cruda)
{
    QString linea;
    for (QChar c : linea_cruda)
        if (c.unicode() < 128)
            linea.append(c);
    const QString texto = linea.trimmed();
    if (texto.isEmpty())
        return std::nullopt;

    if (const auto m = TOLEDO().match(texto); m.hasMatch()) {
        // Decided before the number is read, so the figure sent along with an overload is never
        // used as a weight.
        if (m.captured(1) == QLatin1String("OL"))
            throw FueraDeRango(QStringLiteral("La báscula marca sobrecarga."));
        const std::optional<double> v = leer_cifra(m.captured(3) + m.captured(4));
        if (!v)
            return std::nullopt;
        // "ST,GS,+ 1.250kg" gives 1.25 stable; the same line with US gives 1.25 unstable.
        return Lectura{_a_kilos(*v, m.captured(5)), m.captured(1) == QLatin1String("ST"), texto};
    }
    if (const auto m = CON_SIGNO().match(texto); m.hasMatch()) {
        const std::optional<double> v = leer_cifra(m.captured(2));
        if (!v)
            return std::nullopt;
        const double kg = _a_kilos(*v, m.captured(3));
        return Lectura{m.captured(1) == QLatin1String("-") ? -kg : kg, false, texto};
    }
    if (const auto m = NUMERO_SUELTO().match(texto); m.hasMatch()) {
        const std::optional<double> v = leer_cifra(m.captured(1) + m.captured(2));
        if (!v)
            return std::nullopt;
        return Lectura{_a_kilos(*v, m.captured(3)), false, texto};
    }
    return std::nullopt;
}

// ---- FuenteSerial ---------------------------------------------------------------------------

namespace {

// Accepts only the speeds listed; 0 means there is no such speed and makes `abrir` throw.
speed_t velocidad_de(int baudios)
{
    switch (baudios) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    default: return 0;
    }
}

} // namespace

FuenteSerial::FuenteSerial(QString puerto_, int baudios_)
    : puerto(std::move(puerto_))
    , baudios(baudios_)
{}

FuenteSerial::~FuenteSerial() { cerrar(); }

// Does nothing if already open. Each failure closes what was opened and throws, and the members
// are assigned only at the end, so a failed attempt leaves the object closed and it can be tried
// again.
void FuenteSerial::abrir()
{
    if (fd_ >= 0)
        return;
    const QString nombre_del_error = QStringLiteral("No se pudo abrir %1: ").arg(puerto);
    const speed_t velocidad = velocidad_de(baudios);
    if (velocidad == 0)
        throw BasculaError(nombre_del_error
                           + QStringLiteral("velocidad no válida (%1 baudios)").arg(baudios));
    const QByteArray ruta = QFile::encodeName(puerto);
    // O_NOCTTY keeps the port from becoming the program's controlling terminal, O_NONBLOCK keeps
    // open and read from waiting, with poll measuring the waits instead, and O_CLOEXEC keeps the
    // descriptor out of programs started later.
    const int fd = ::open(ruta.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw BasculaError(nombre_del_error + texto_del_sistema(errno));
    termios t{};
    if (::tcgetattr(fd, &t) != 0) {
        // Saved first because close may overwrite errno.
        const int e = errno;
        ::close(fd);
        throw BasculaError(nombre_del_error + texto_del_sistema(e));
    }
    ::cfmakeraw(&t);
    // Eight data bits, no parity, one stop bit and no hardware flow control. CLOCAL then ignores
    // the modem lines, so a cable without them works.
    t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    // With both at zero a read returns at once with whatever there is.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    ::cfsetispeed(&t, velocidad);
    ::cfsetospeed(&t, velocidad);
    if (::tcsetattr(fd, TCSANOW, &t) != 0) {
        const int e = errno;
        ::close(fd);
        throw BasculaError(nombre_del_error + texto_del_sistema(e));
    }
    ::tcflush(fd, TCIFLUSH); // a failure to discard is of no consequence
    // A second descriptor that `leer_linea` watches next to the port, so another thread can wake
    // it.
    const int aviso = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (aviso < 0) {
        const int e = errno;
        ::close(fd);
        throw BasculaError(nombre_del_error + texto_del_sistema(e));
    }
    aviso_ = aviso;
    fd_ = fd;
    pendiente_.clear();
    completa_ = true;
}

// Without an open port it does nothing. A write may take only part of the data, so it continues
// from where the last one ended.
void FuenteSerial::escribir(const QByteArray &datos)
{
    if (fd_ < 0)
        return;
    qsizetype hecho = 0;
    while (hecho < datos.size()) {
        const ssize_t n = ::write(fd_, datos.constData() + hecho, size_t(datos.size() - hecho));
        if (n > 0) {
            hecho += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // The output queue is full: wait up to `tiempo_espera` for room and try again.
        if (n < 0 && errno == EAGAIN) {
            pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, int(tiempo_espera * 1000)) > 0)
                continue;
        }
        throw BasculaError(QStringLiteral("No se pudo escribir en %1: %2")
                               .arg(puerto, texto_del_sistema(n < 0 ? errno : EIO)));
    }
}

// Returns one line with its line feed, or an empty array when the port is closed, silent or
// interrupted. Text cut by silence or by the length limit is also returned, but marked as
// incomplete, and `Bascula::leer` looks at that mark before believing a stable weight.
QByteArray FuenteSerial::leer_linea()
{
    if (fd_ < 0)
        return {};
    for (;;) {
        // One read can bring several lines; those left over are served from here on later calls
        // without touching the port.
        if (const qsizetype fin = pendiente_.indexOf('\n'); fin >= 0) {
            QByteArray linea = pendiente_.left(fin + 1);
            pendiente_.remove(0, fin + 1);
            completa_ = true;
            return linea;
        }
        // A stream with no line feed, as at a wrong speed, would otherwise grow the buffer without
        // end.
        if (pendiente_.size() >= LARGO_MAXIMO) {
            QByteArray linea = pendiente_.left(LARGO_MAXIMO);
            pendiente_.remove(0, LARGO_MAXIMO);
            completa_ = false;
            return linea;
        }
        pollfd p[2] = {{fd_, POLLIN, 0}, {aviso_.load(), POLLIN, 0}};
        const int r = ::poll(p, 2, int(tiempo_espera * 1000));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            throw BasculaError(QStringLiteral("Error al leer %1: %2")
                                   .arg(puerto, texto_del_sistema(errno)));
        }
        // Looked at before the port's data, so a scale that never stops sending cannot delay the
        // stop.
        if (p[1].revents != 0) {
            // Asked to stop (the signal stays until the port closes): a half line is nobody's.
            completa_ = true;
            return {};
        }
        if (r == 0) { // silence: hand over whatever came
            QByteArray linea = pendiente_;
            pendiente_.clear();
            completa_ = linea.isEmpty();
            return linea;
        }
        char buf[128];
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n > 0) {
            pendiente_.append(buf, n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        // End of file or an error: the cable was pulled or the adapter went away.
        throw BasculaError(
            QStringLiteral("Error al leer %1: %2").arg(puerto, texto_del_sistema(n < 0 ? errno : EIO)));
    }
}

// Can be called again without effect. The notice descriptor is swapped for -1 before it is closed,
// so a later `interrumpir` finds nothing to write to. No read may be in progress on another
// thread.
void FuenteSerial::cerrar()
{
    if (fd_ < 0)
        return;
    ::close(fd_);
    fd_ = -1;
    ::close(aviso_.exchange(-1));
    pendiente_.clear();
}

// Meant for a thread other than the reader's. Nobody reads the counter back, so the notice stays
// raised and each wait ends at once until the port is closed and opened again.
void FuenteSerial::interrumpir()
{
    if (const int aviso = aviso_.load(); aviso >= 0) {
        const uint64_t uno = 1;
        [[maybe_unused]] const ssize_t n = ::write(aviso, &uno, sizeof uno);
    }
}

// ---- FuenteSimulada -------------------------------------------------------------------------

namespace {
QList<QByteArray> a_bytes(const QStringList &lineas)
{
    QList<QByteArray> r;
    for (const QString &l : lineas) {
        QByteArray b;
        for (QChar c : l)
            if (c.unicode() < 128)
                b.append(char(c.unicode()));
        r.append(b);
    }
    return r;
}
} // namespace

FuenteSimulada::FuenteSimulada(QStringList lineas, bool ciclico, bool responde_a_comando)
    : FuenteSimulada(a_bytes(lineas), ciclico, responde_a_comando)
{}

FuenteSimulada::FuenteSimulada(QList<QByteArray> lineas, bool ciclico, bool responde_a_comando)
    : lineas_(std::move(lineas))
    , ciclico_(ciclico)
    , responde_a_comando_(responde_a_comando)
{}

void FuenteSimulada::escribir(const QByteArray &datos)
{
    std::lock_guard g(m_);
    escrito.append(datos);
    ++pedidos_;
}

// Answers at once, with no waiting. In command mode each write earns one line and without a
// pending request the answer is empty, as from a scale that speaks only when asked.
QByteArray FuenteSimulada::leer_linea()
{
    std::lock_guard g(m_);
    if (responde_a_comando_) {
        if (pedidos_ == 0)
            return {};
    }
    if (lineas_.isEmpty())
        return {};
    // After the last line a cyclic source starts over; otherwise it stays silent.
    if (siguiente_ >= lineas_.size()) {
        if (!ciclico_)
            return {};
        siguiente_ = 0;
    }
    // A request is spent only when a line is really returned.
    if (responde_a_comando_)
        --pedidos_;
    return lineas_[siguiente_++];
}

// ---- Estabilizador --------------------------------------------------------------------------

Estabilizador::Estabilizador(int iguales_, std::optional<double> capacidad)
    : iguales(iguales_)
    , capacidad_kg(capacidad)
{}

void Estabilizador::reiniciar()
{
    referencia_.reset();
    repeticiones_ = 0;
}

// Returns a reading once it can be trusted as settled and nothing before that. An absent reading
// leaves the count as it was, so a silence between equal weights does not break the run.
std::optional<Lectura> Estabilizador::alimentar(const std::optional<Lectura> &lectura)
{
    if (!lectura)
        return std::nullopt;
    if (lectura->kg < 0) { // tare on an empty plate
        reiniciar();
        return std::nullopt;
    }
    // Checked before stability: a weight above the capacity is refused even if the scale calls it
    // stable.
    if (capacidad_kg && lectura->kg > *capacidad_kg)
        throw FueraDeRango(QStringLiteral("La báscula reportó %1 kg, más que su capacidad de %2 kg.")
                               .arg(texto_fijo(lectura->kg, 2), texto_fijo(*capacidad_kg, 0)));
    // The scale's own word is enough; the run of equal readings is neither used nor changed.
    if (lectura->estable)
        return lectura;
    std::optional<Lectura> resultado;
    if (referencia_ && std::fabs(lectura->kg - referencia_->kg) < 1e-9) {
        ++repeticiones_;
        // The first of the run is not counted as a repetition, hence the + 1. With `iguales` at 3,
        // the readings 1.25, 1.25, 1.25 give 1 and then 2 repetitions, and the third comes out
        // stable.
        if (repeticiones_ + 1 >= iguales)
            resultado = Lectura{lectura->kg, true, lectura->crudo};
    } else {
        repeticiones_ = 0;
    }
    // The comparison is with the previous reading, so any change starts a new run from the new
    // weight.
    referencia_ = lectura;
    return resultado;
}

// ---- Bascula --------------------------------------------------------------------------------

Bascula::Bascula(std::shared_ptr<Fuente> fuente_, bool por_pregunta_, QByteArray comando_,
                 double capacidad, int iguales, Reloj reloj)
    : fuente(std::move(fuente_))
    , por_pregunta(por_pregunta_)
    , comando(std::move(comando_))
    , capacidad_kg(capacidad)
    , iguales_para_estable(iguales)
    , reloj_(reloj ? std::move(reloj) : Reloj(reloj_monotono))
{}

void Bascula::abrir() { fuente->abrir(); }
void Bascula::cerrar() { fuente->cerrar(); }

// A new judge for each weighing, so no repetitions carry over from an earlier article.
Estabilizador Bascula::estabilizador() const
{
    return Estabilizador(iguales_para_estable, capacidad_kg);
}

std::optional<Lectura> Bascula::leer()
{
    // A scale that works by request stays silent unless the command goes out before each read.
    if (por_pregunta)
        fuente->escribir(comando);
    const QByteArray linea = fuente->leer_linea();
    std::optional<Lectura> l = interpretar(linea);
    // A cut line can still look valid: "ST,GS,+1.2" may be the start of 1.250. Its stable mark is
    // taken away, so the weight must repeat before it counts.
    if (l && l->estable && !fuente->ultima_linea_completa())
        l = Lectura{l->kg, false, l->crudo};
    return l;
}

// Reads until a weight settles or the time runs out. The limit is checked between reads, so the
// last one may run over by its own wait. Port errors and overloads pass straight to the caller.
Lectura Bascula::pesar(double espera_s)
{
    const double limite = reloj_() + espera_s;
    Estabilizador juez = estabilizador();
    bool llego_algo = false;
    while (reloj_() < limite) {
        const std::optional<Lectura> l = leer();
        if (!l)
            continue;
        // Tells the two failures apart at the end: nothing legible arrived, or weights arrived but
        // none settled.
        llego_algo = true;
        if (std::optional<Lectura> estable = juez.alimentar(l))
            return *estable;
    }
    if (!llego_algo)
        throw SinRespuesta();
    throw PesoInestable();
}

// ---- LectorContinuo -------------------------------------------------------------------------

LectorContinuo::LectorContinuo(std::shared_ptr<Bascula> bascula, double pausa)
    : bascula_(std::move(bascula))
    , pausa_(pausa)
{}

LectorContinuo::~LectorContinuo() { detener(); }

// After an error the thread has ended but is still joinable, so both conditions are needed.
bool LectorContinuo::corriendo() const { return hilo_.joinable() && !termino_; }

std::optional<Lectura> LectorContinuo::ultima() const
{
    std::lock_guard g(m_);
    return ultima_;
}

std::optional<Lectura> LectorContinuo::ultima_estable() const
{
    std::lock_guard g(m_);
    return ultima_estable_;
}

std::optional<QString> LectorContinuo::error() const
{
    std::lock_guard g(m_);
    return error_;
}

// The flags say which fields to write, because an empty optional is itself a value: with its flag
// set it clears the field, without it the field is left alone.
void LectorContinuo::publicar(const std::optional<Lectura> &ultima,
                              const std::optional<Lectura> &estable,
                              const std::optional<QString> &error, bool tocar_ultima,
                              bool tocar_estable, bool tocar_error)
{
    std::lock_guard g(m_);
    if (tocar_ultima)
        ultima_ = ultima;
    if (tocar_estable)
        ultima_estable_ = estable;
    if (tocar_error)
        error_ = error;
}

// A failure to open is not thrown but left in `error()`. After the thread has ended by itself,
// `detener` must be called before this can start another.
void LectorContinuo::iniciar()
{
    if (hilo_.joinable())
        return;
    try {
        bascula_->abrir();
    } catch (const BasculaError &e) {
        publicar({}, {}, e.mensaje(), false, false, true);
        return;
    }
    // Both flags are reset before the thread exists, so it cannot see the stop of a previous run.
    parar_ = false;
    termino_ = false;
    hilo_ = std::thread([this] { correr(); });
}

// The body of the thread. An overload is reported and reading goes on, while any other error ends
// the loop and leaves its message for `error()`. The judge lives here, so no other thread touches
// it.
void LectorContinuo::correr()
{
    Estabilizador juez = bascula_->estabilizador();
    const auto pausar = [this] {
        std::unique_lock g(m_);
        // Waits on the condition and not with a plain sleep, so that `detener` cuts the pause
        // short.
        cv_.wait_for(g, std::chrono::duration<double>(pausa_), [this] { return parar_.load(); });
    };
    while (!parar_) {
        std::optional<Lectura> lectura;
        try {
            lectura = bascula_->leer();
        } catch (const FueraDeRango &e) {
            // Clears the stable weight but keeps the last reading; the run of repetitions starts
            // again once the load is back in range.
            publicar({}, {}, e.mensaje(), false, true, true);
            juez.reiniciar();
            pausar();
            continue;
        } catch (const BasculaError &e) {
            publicar({}, {}, e.mensaje(), false, false, true);
            break;
        } catch (const std::exception &e) {
            publicar({}, {}, QString::fromLocal8Bit(e.what()), false, false, true);
            break;
        }
        // A silence publishes nothing, so the previous values and any earlier message remain.
        if (lectura) {
            try {
                const std::optional<Lectura> estable = juez.alimentar(lectura);
                // The stable weight is overwritten even when empty, so it disappears as soon as
                // the load starts to move. A good reading also clears the error.
                publicar(lectura, estable, std::nullopt, true, true, true);
            } catch (const FueraDeRango &e) {
                publicar(lectura, {}, e.mensaje(), true, true, true);
            }
        }
        pausar();
    }
    {
        // Changed under the mutex so that `detener` cannot miss the notice between checking the
        // flag and going to sleep.
        std::lock_guard g(m_);
        termino_ = true;
    }
    cv_.notify_all();
}

// Raises the flag before interrupting the read, so the thread finds it when it wakes. Also run by
// the destructor, and it works when no thread was ever started.
void LectorContinuo::detener(double espera)
{
    if (hilo_.joinable()) {
        {
            std::unique_lock g(m_);
            parar_ = true;
            bascula_->fuente->interrumpir();
            cv_.notify_all();
            cv_.wait_for(g, std::chrono::duration<double>(espera), [this] { return termino_.load(); });
        }
        // Never left running detached: the thread reads the scale that is closed below. Its
        // read was interrupted, so a thread past the wait ends shortly.
        hilo_.join();
    }
    try {
        bascula_->cerrar();
    } catch (...) {
        // Closing is best effort; the port is forgotten either way.
    }
}

// ---- Ports and settings ---------------------------------------------------------------------

QList<QPair<QString, QString>> puertos_disponibles()
{
    QList<QPair<QString, QString>> r;
    try {
        for (const QSerialPortInfo &p : QSerialPortInfo::availablePorts()) {
            const QString dispositivo = p.systemLocation();
            const QString nombre = p.portName();
            // Keeps USB adapters and on-board serial ports by the start of their Linux device
            // name.
            if (!nombre.startsWith(QLatin1String("ttyUSB")) && !nombre.startsWith(QLatin1String("ttyACM"))
                && !nombre.startsWith(QLatin1String("ttyS")))
                continue;
            const QString descripcion = p.description().trimmed();
            r.append({dispositivo, descripcion.isEmpty() ? dispositivo : descripcion});
        }
    } catch (...) {
        return {};
    }
    return r;
}

// Accepts a decimal comma, so "0,005" is 0.005. Blank or illegible text gives `respaldo`.
double _numero(const QString &texto, double respaldo)
{
    QString t = texto.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) ? v : respaldo;
}

AjustesBascula ajustes_de(Database &db)
{
    AjustesBascula a;
    // Each setting fails on its own: if one cannot be read its default is used and the others
    // still count.
    const auto leer = [&db](const char *clave, const char *por_omision) {
        try {
            return db.get_config(QString::fromLatin1(clave), QString::fromLatin1(por_omision));
        } catch (...) {
            return QString::fromLatin1(por_omision);
        }
    };
    a.activa = leer("bascula_activa", "0") == QLatin1String("1");
    a.puerto = leer("bascula_puerto", "").trimmed();
    // Read as a decimal and cut to an integer, so "9600.0" also works.
    a.baudios = int(std::trunc(_numero(leer("bascula_baudios", "9600"), 9600)));
    a.por_pregunta = leer("bascula_por_pregunta", "0") == QLatin1String("1");
    a.comando = leer("bascula_comando", "P").trimmed();
    if (a.comando.isEmpty())
        a.comando = QStringLiteral("P");
    a.capacidad_kg = _numero(leer("bascula_capacidad_kg", "40"), 40.0);
    a.paso_kg = _numero(leer("bascula_paso_kg", "0.005"), PASO_KG);
    a.hacia_arriba = leer("bascula_redondeo_arriba", "0") == QLatin1String("1");
    return a;
}

QByteArray comando_en_bytes(const QString &texto)
{
    QByteArray b;
    for (QChar c : texto)
        if (c.unicode() < 128)
            b.append(char(c.unicode()));
    return b.isEmpty() ? QByteArray(COMANDO_PEDIR_PESO) : b;
}

// Null means that no scale is in use, because it is switched off or has no port. The port is not
// opened here, so a wrong one shows up only in `abrir`.
std::shared_ptr<Bascula> desde_config(Database &db)
{
    const AjustesBascula a = ajustes_de(db);
    if (!a.activa || a.puerto.isEmpty())
        return nullptr;
    return std::make_shared<Bascula>(std::make_shared<FuenteSerial>(a.puerto, a.baudios),
                                     a.por_pregunta, comando_en_bytes(a.comando), a.capacidad_kg,
                                     LECTURAS_IGUALES_PARA_ESTABLE);
}

// Divides in whole numbers so that halves are real halves. With a step of 0.005, 1.2375 becomes
// 12375 / 50 = 247.5 steps, rounds to 248 and gives 1.24. Rounding upwards, 1.231 is 246.2 steps
// and goes to 247, 1.235.
double redondear_peso(double kg, double paso, bool hacia_arriba)
{
    const QString kilo = unidades::KILO;
    // Written as a negation so that a step that is not a number is caught along with zero and
    // negatives; the weight then gets only the unit's own rounding.
    if (!(paso > 0) || !std::isfinite(kg))
        return unidades::redondear(kg, kilo);
    const std::optional<Decimal> w = a_decimal(kg);
    const std::optional<Decimal> s = a_decimal(paso);
    // Matches the two powers of ten by multiplying whichever side is short; the limit of 18 that
    // follows bounds that factor.
    const int e = w && s ? w->exponente - s->exponente : 0;
    if (!w || !s || std::abs(e) > 18 || s->mantisa == 0) // beyond any real weight
        return unidades::redondear(std::round(kg / paso) * paso, kilo);
    // kg / paso = num / den exactly
    __int128 num = w->mantisa;
    __int128 den = s->mantisa;
    if (e >= 0)
        num *= potencia_de_diez(e);
    else
        den *= potencia_de_diez(-e);
    const bool negativo = num < 0;
    const __int128 a = negativo ? -num : num;
    __int128 pasos;
    // Upwards means towards the larger number: a positive weight takes the next step unless it is
    // already exact, while a negative one drops its fraction, -246.2 becoming -246.
    if (hacia_arriba)
        pasos = negativo ? -(a / den) : (a + den - 1) / den;
    else {
        const __int128 q = (2 * a + den) / (2 * den); // halves away from zero
        pasos = negativo ? -q : q;
    }
    // Passing through text such as "1240e-3" rounds to a double just once, which multiplying by
    // the step would not do.
    const QString texto = texto_de_entero(pasos * s->mantisa) + QLatin1Char('e')
                          + QString::number(s->exponente);
    return unidades::redondear(texto.toDouble(), kilo);
}

double peso_para_vender(double kg, Database &db)
{
    // Settings are read for each weight, so a changed step applies from the next one.
    const AjustesBascula a = ajustes_de(db);
    return redondear_peso(kg, a.paso_kg, a.hacia_arriba);
}

} // namespace bascula
