// The scale driver: the line grammars, the judge, the commercial rounding, the settings, and the
// port and the reading thread against a scale on a pseudo-terminal.
#include "caja/bascula.h"
#include "comun/bascula_pty.h"
#include "comun/comun.h"

#include <QElapsedTimer>
#include <cmath>
#include <thread>

using namespace bascula;

namespace {

// Checks the scale code from the bottom up: text lines turned into readings, a judge that decides
// when a reading is stable, rounding for sale, and then whole weighings. The early tests use
// scripted sources and an injected clock, so they need no device. The later ones open a real
// serial source on a pseudo-terminal whose other end the test writes, and there a background
// reader publishes its last reading, stable reading and error for another thread to poll. The
// settings tests at the end build the same objects from the shop's database.
struct CasoLinea
{
    const char *linea;
    std::optional<double> kg; // nothing: the line carries no weight
    bool estable;
};

// Waits up to `ms` for a condition checked every 10 ms; the ceiling only bounds a failure.
template <typename F>
bool esperar(F &&condicion, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (condicion())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One last check after the deadline, for a condition that turned true during the final sleep.
    // It also means the condition is evaluated at least once when `ms` is 0.
    return condicion();
}

} // namespace

// Each row gives a line, the weight expected in kilograms and whether the scale itself flagged it
// as stable.
TEST(InterpretarLinea, LasTresGramaticas)
{
    // Units are converted and a comma can be the decimal mark: "+  2,500 lb" is 2.5 × 0.45359237,
    // about 1.134 kg, and "350 g" is 0.35 kg. A number without a unit counts as kilograms, even
    // after words, so "MODEL 812" reads as 812, while "ERROR" has no digits and gives nothing.
    const CasoLinea casos[] = {
        {"ST,GS,+001.250kg", 1.25, true},
        {"US,NT,- 0.020 kg", -0.02, false},
        {"ST , GS , 12. lb", 12.0, true},
        {"+  2,500 lb", 2.5 * 0.45359237, false},
        {"Peso: 350 g", 0.35, false},
        {"N.W. 12.5kgs", 12.5, false},
        {"1.5", 1.5, false},
        {"- 1.5 kg", -1.5, false},
        {"- 1.5 kg net", 1.5, false},
        {"1.250kg ST", 1.25, false},
        {"st,gs,1.0kg", 0.1, false},
        {"MODEL 812", 812.0, false},
        {"  ST,GS,+0002.000kg\r\n", 2.0, true},
        {"+ 16 oz", 16 * 0.028349523, false},
        {"+ 500 G", 0.5, false},
        {"", std::nullopt, false},
        {"   \t ", std::nullopt, false},
        {"ERROR", std::nullopt, false},
    };
    for (const CasoLinea &c : casos) {
        SCOPED_TRACE(c.linea);
        const std::optional<Lectura> l = interpretar(QByteArray(c.linea));
        // Must stop the test on a mismatch, because the checks below dereference both optionals.
        ASSERT_EQ(l.has_value(), c.kg.has_value());
        if (!l)
            continue;
        EXPECT_NEAR(l->kg, *c.kg, 1e-12);
        EXPECT_EQ(l->estable, c.estable);
        // The reading keeps the scale's own text, trimmed of spaces and line ending but not
        // converted, so it can be compared with what the device sent.
        EXPECT_EQ(l->crudo, QString::fromLatin1(c.linea).trimmed());
    }
}

// An overload is thrown rather than returned as an empty reading, so a caller can tell it from a
// line that carries no weight.
TEST(InterpretarLinea, SobrecargaYBytesAltos)
{
    try {
        // The line holds a well-formed 999.999 kg; the OL mark has to win over the number, or the
        // overload would pass for a weight.
        interpretar(QByteArray("OL,GS,+999.999kg"));
        FAIL() << "una sobrecarga debe fallar";
    } catch (const FueraDeRango &e) {
        EXPECT_EQ(e.mensaje(), QStringLiteral("La báscula marca sobrecarga."));
    }
    // Bytes above 127 are dropped before parsing.
    const auto l = interpretar(QByteArray("\xb0\xffST,GS,+1.5kg\xfe"));
    ASSERT_TRUE(l);
    EXPECT_DOUBLE_EQ(l->kg, 1.5);
    // The unit is trimmed and compared without regard to case, and an empty unit leaves the number
    // as kilograms.
    EXPECT_EQ(_a_kilos(2, QStringLiteral(" LB ")), 2 * 0.45359237);
    EXPECT_EQ(_a_kilos(2, QString()), 2.0);
}

// Without a flag from the scale, the judge accepts a weight when the third equal reading in a row
// arrives, and returns nothing before that.
TEST(Estabilizador, TresIgualesYBanderas)
{
    Estabilizador juez;
    const Lectura a{1.0, false, "1.0"};
    EXPECT_FALSE(juez.alimentar(a));
    EXPECT_FALSE(juez.alimentar(a));
    auto tercera = juez.alimentar(a);
    ASSERT_TRUE(tercera);
    // The readings went in unflagged; the judge marks the one it returns as stable and keeps its
    // original text.
    EXPECT_TRUE(tercera->estable);
    EXPECT_EQ(tercera->crudo, QStringLiteral("1.0"));
    EXPECT_TRUE(juez.alimentar(a)); // a fourth equal one is stable again
    // A different weight starts again.
    EXPECT_FALSE(juez.alimentar(Lectura{1.1, false, ""}));
    // The single 1.1 broke the run, so the three earlier readings of 1.0 no longer count and three
    // new ones are needed.
    EXPECT_FALSE(juez.alimentar(a));
    EXPECT_FALSE(juez.alimentar(a));
    EXPECT_TRUE(juez.alimentar(a));
    // Flagged stable comes out at once; a negative one is dropped even when flagged.
    EXPECT_TRUE(juez.alimentar(Lectura{3.0, true, ""}));
    EXPECT_FALSE(juez.alimentar(Lectura{-0.5, true, ""}));
    EXPECT_FALSE(juez.alimentar(std::nullopt));
}

// The capacity is checked on each reading as it comes in: 40.5 kg is not flagged and is the first
// of its value, yet it throws at once instead of waiting for two more.
TEST(Estabilizador, Capacidad)
{
    Estabilizador juez(3, 40.0);
    EXPECT_TRUE(juez.alimentar(Lectura{40.0, true, ""})); // exactly the capacity is accepted
    try {
        juez.alimentar(Lectura{40.5, false, ""});
        FAIL();
    } catch (const FueraDeRango &e) {
        EXPECT_EQ(e.mensaje(),
                  QStringLiteral("La báscula reportó 40.50 kg, más que su capacidad de 40 kg."));
    }
}

// The weight is divided by the step, taken to a whole number of steps and multiplied back. 2.65 at
// 0.1 is 26.5 steps and the half goes up to 27, giving 2.7; 1.37 at 0.25 is 5.48 steps, giving 5
// and 1.25. With `arriba`, 23.4 steps become 24, but an exact multiple such as 2.0 stays put. A
// step of 0 rounds to three decimals instead.
TEST(RedondearPeso, TablaComercial)
{
    struct Caso
    {
        double kg, paso;
        bool arriba;
        double esperado;
    } casos[] = {
        {2.65, 0.1, false, 2.7},     {2.347, 0.005, false, 2.345}, {2.347, 0.005, true, 2.35},
        {2.34, 0.1, false, 2.3},     {2.34, 0.1, true, 2.4},       {1.37, 0.25, false, 1.25},
        {1.37, 0.5, true, 1.5},      {0.0024, 0.005, false, 0.0},  {0.0025, 0.005, false, 0.005},
        {1.0, 0.003, false, 0.999},  {2.3456, 0.0, false, 2.346},  {2.3455, 0.0, false, 2.345},
        {2.0, 0.1, true, 2.0},       {0.35, 0.1, false, 0.4},      {1.005, 0.01, false, 1.01},
        {2.301, 0.1, true, 2.4},     {7.5, 1.0, false, 8.0},       {0.001, 1.0, true, 1.0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(testing::Message() << c.kg << " paso " << c.paso << " arriba " << c.arriba);
        // Compared exactly, with no tolerance: plain 24 * 0.1 is 2.4000000000000004 in doubles and
        // would fail against 2.4, so the result has to be the double nearest to the decimal value.
        EXPECT_EQ(redondear_peso(c.kg, c.paso, c.arriba), c.esperado);
    }
    // With no step given it is 0.005 to the nearest: 469.4 steps become 469, which is 2.345.
    EXPECT_EQ(redondear_peso(2.347), 2.345);
}

// The scripted source stands in for the port in the tests below, so its own rules are fixed here
// first: lines come in order, and an empty line means silence.
TEST(FuenteSimulada, GuionYPreguntas)
{
    FuenteSimulada f(QStringList{"1.0", "2.0"});
    EXPECT_EQ(f.leer_linea(), QByteArray("1.0"));
    EXPECT_EQ(f.leer_linea(), QByteArray("2.0"));
    EXPECT_TRUE(f.leer_linea().isEmpty());

    // The second argument starts the script over when it runs out. The ñ is not ASCII and is
    // dropped, leaving "1".
    FuenteSimulada ciclica(QStringList{"ñ1"}, true);
    EXPECT_EQ(ciclica.leer_linea(), QByteArray("1"));
    EXPECT_EQ(ciclica.leer_linea(), QByteArray("1"));
    // Repeating an empty script has to yield silence, not an index outside the list.
    FuenteSimulada vacia(QStringList{}, true);
    EXPECT_TRUE(vacia.leer_linea().isEmpty());

    // In asked mode, each command written releases one line; a read without a pending command gets
    // silence and does not use up the script.
    FuenteSimulada preguntada(QStringList{"1.0", "2.0"}, false, true);
    EXPECT_TRUE(preguntada.leer_linea().isEmpty());
    preguntada.escribir("P");
    EXPECT_EQ(preguntada.leer_linea(), QByteArray("1.0"));
    EXPECT_TRUE(preguntada.leer_linea().isEmpty());
    EXPECT_EQ(preguntada.escrito, QList<QByteArray>{"P"});
}

TEST(Pesar, RelojInyectado)
{
    double ahora = 0;
    // Every look at the clock moves it half a second, so a limit of 3 seconds runs out after a few
    // calls without real waiting. `ahora` carries on from one block to the next, so a weighing has
    // to measure from its own start and not from zero.
    const Reloj reloj = [&ahora] { return ahora += 0.5; };
    {
        // Three equal unflagged lines are just enough for the required count of 3.
        Bascula b(std::make_shared<FuenteSimulada>(QStringList{"1.2", "1.2", "1.2"}), false, "P",
                  40, 3, reloj);
        const Lectura l = b.pesar();
        EXPECT_DOUBLE_EQ(l.kg, 1.2);
        EXPECT_TRUE(l.estable);
    }
    {
        Bascula b(std::make_shared<FuenteSimulada>(QStringList{}), false, "P", 40, 3, reloj);
        try {
            b.pesar(3);
            FAIL();
        } catch (const SinRespuesta &e) {
            EXPECT_EQ(e.mensaje(),
                      QStringLiteral("La báscula no mandó nada. Revisa que esté encendida y que "
                                     "el cable esté conectado en el puerto configurado."));
        }
    }
    {
        // Alternating 1.0 and 1.1 never makes three equal in a row. Readings did arrive, so the
        // failure is an unstable weight and not a missing answer.
        Bascula b(std::make_shared<FuenteSimulada>(QStringList{"1.0", "1.1"}, true), false, "P", 40,
                  3, reloj);
        EXPECT_THROW(b.pesar(3), PesoInestable);
    }
    {
        // 60 kg is over the capacity of 40, and that error leaves `pesar` directly instead of
        // ending as a timeout.
        Bascula b(std::make_shared<FuenteSimulada>(QStringList{"60"}, true), false, "P", 40, 3,
                  reloj);
        EXPECT_THROW(b.pesar(3), FueraDeRango);
    }
}

// ---- the port, against a pseudo-terminal ------------------------------------------------------

class BasculaEnPty : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so no test goes on with a
    // pseudo-terminal that could not be made.
    void SetUp() override { ASSERT_TRUE(pty.valida()); }
    // Shared, so a test can keep looking at the port's state while a scale or a reader uses the
    // same source.
    std::shared_ptr<FuenteSerial> fuente() { return std::make_shared<FuenteSerial>(pty.puerto); }
    // Stopping takes well under two seconds, whatever the device is doing, and lets the port go.
    void detener_a_tiempo(LectorContinuo &lector, const FuenteSerial &f)
    {
        QElapsedTimer t;
        t.start();
        lector.detener();
        EXPECT_LT(t.elapsed(), 2000);
        EXPECT_FALSE(lector.corriendo());
        EXPECT_FALSE(f.abierta());
        EXPECT_TRUE(pty.nadie_lo_tiene_abierto());
    }
    // A member of the fixture, so it outlives the ports and readers that the tests hold as local
    // variables.
    BasculaPty pty;
};

TEST_F(BasculaEnPty, ModoContinuoDescartaLoViejoYLeeLineas)
{
    auto f = fuente();
    pty.enviar("ST,GS,+009.000kg\r\n"); // waiting before the port opens: discarded
    // Gives the old line time to reach the port's input queue; otherwise it could arrive after the
    // opening and be read as new.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    f->abrir();
    ASSERT_TRUE(f->abierta());
    // Shows that the probe does notice an open port; without this, its later answer that nobody
    // holds it would prove nothing.
    EXPECT_FALSE(pty.nadie_lo_tiene_abierto(50));
    // Both lines arrive together, so the first `leer` has to keep what follows the line break for
    // the next one.
    pty.enviar("ST,GS,+001.250kg\r\nUS,GS,+001.300kg\r\n");
    Bascula b(f);
    auto l = b.leer();
    ASSERT_TRUE(l);
    EXPECT_DOUBLE_EQ(l->kg, 1.25);
    EXPECT_TRUE(l->estable);
    l = b.leer();
    ASSERT_TRUE(l);
    EXPECT_DOUBLE_EQ(l->kg, 1.3);
    EXPECT_FALSE(l->estable);
    // Units as the scale writes them, converted to kilograms.
    pty.enviar("+ 500 g\r\n+ 2.5 lb\r\n+ 16 oz\r\n");
    const double kilos[] = {0.5, 2.5 * 0.45359237, 16 * 0.028349523};
    for (double kg : kilos) {
        const auto lu = b.leer();
        ASSERT_TRUE(lu);
        EXPECT_DOUBLE_EQ(lu->kg, kg);
    }
    // Silence: an empty line after the 0.4 s bound.
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(b.leer());
    // The lower limit sits a little under 0.4 s to allow for timer precision, and the upper one
    // leaves room for a slow machine.
    EXPECT_GE(t.elapsed(), 350);
    EXPECT_LT(t.elapsed(), 1500);
    b.cerrar();
    EXPECT_FALSE(f->abierta());
    EXPECT_TRUE(pty.nadie_lo_tiene_abierto());
}

// A line cut by silence is still returned, but its ST mark is not believed, since digits may be
// missing: here 1.2 came from a weight of 1.250.
TEST_F(BasculaEnPty, LineaCortadaNoCuentaComoEstable)
{
    auto f = fuente();
    f->abrir();
    Bascula b(f);
    pty.enviar("ST,GS,+001.2"); // half a line, then silence
    auto l = b.leer();
    ASSERT_TRUE(l);
    EXPECT_DOUBLE_EQ(l->kg, 1.2);
    EXPECT_FALSE(l->estable);
    Estabilizador juez = b.estabilizador();
    EXPECT_FALSE(juez.alimentar(l));
    // The first half was already handed out and is not joined to the rest, so "50kg" is read as a
    // line of its own. The complete line after it is flagged stable again.
    pty.enviar("50kg\r\nST,GS,+001.250kg\r\n");
    l = b.leer();
    ASSERT_TRUE(l);
    EXPECT_DOUBLE_EQ(l->kg, 50.0);
    l = b.leer();
    ASSERT_TRUE(l);
    EXPECT_TRUE(l->estable);
}

TEST_F(BasculaEnPty, ModoPorPreguntaMandaElComandoAntes)
{
    auto f = fuente();
    Bascula b(f, true, "W");
    b.abrir();
    // Plays the scale on another thread, because `leer` sends the command and waits for the answer
    // in one call. It replies only to exactly "W"; with another command it stays silent and the
    // reading comes back empty.
    std::thread bascula_fisica([this] {
        const QByteArray pedido = pty.recibir(2000);
        if (pedido == "W")
            pty.enviar("+ 2.500 kg\r\n");
    });
    const auto l = b.leer();
    // Joined before the assertion: a failed ASSERT returns from the test, and destroying a thread
    // that is still joinable ends the whole program.
    bascula_fisica.join();
    ASSERT_TRUE(l);
    EXPECT_DOUBLE_EQ(l->kg, 2.5);
}

TEST_F(BasculaEnPty, PesarConBasculaMudaYSobrecarga)
{
    auto f = fuente();
    Bascula muda(f);
    muda.abrir();
    EXPECT_THROW(muda.pesar(1.0), SinRespuesta);
    pty.enviar("OL,GS,+999.999kg\r\n");
    EXPECT_THROW(muda.pesar(1.0), FueraDeRango);
    pty.enviar("ST,GS,+041.000kg\r\n");
    // A second scale over the same source, which `muda` already opened, so it needs no `abrir` of
    // its own.
    Bascula chica(f, false, "P", 40.0);
    EXPECT_THROW(chica.pesar(1.0), FueraDeRango);
    // After three failed weighings the port still reads, and three equal unflagged lines give a
    // weight.
    pty.enviar("US,GS,+001.000kg\r\nUS,GS,+001.000kg\r\nUS,GS,+001.000kg\r\n");
    EXPECT_DOUBLE_EQ(chica.pesar(2.0).kg, 1.0);
}

TEST_F(BasculaEnPty, PuertoQueNoExiste)
{
    FuenteSerial f(QStringLiteral("/dev/ttyNOEXISTE9"));
    try {
        f.abrir();
        FAIL();
    } catch (const BasculaError &e) {
        EXPECT_TRUE(e.mensaje().startsWith(QStringLiteral("No se pudo abrir /dev/ttyNOEXISTE9: ")))
            << e.mensaje().toStdString();
    }
    LectorContinuo lector(std::make_shared<Bascula>(
        std::make_shared<FuenteSerial>(QStringLiteral("/dev/ttyNOEXISTE9"))));
    // The reader does not throw when the port fails to open: it stays stopped and keeps the
    // sentence in `error()`. Stopping it then, even twice, must do nothing.
    lector.iniciar();
    EXPECT_FALSE(lector.corriendo());
    ASSERT_TRUE(lector.error());
    EXPECT_TRUE(lector.error()->startsWith(QStringLiteral("No se pudo abrir")));
    lector.detener();
    lector.detener();
}

TEST_F(BasculaEnPty, LectorContinuoPublicaYSeDetiene)
{
    auto f = fuente();
    LectorContinuo lector(std::make_shared<Bascula>(f, false, "P", 40.0));
    lector.iniciar();
    ASSERT_TRUE(lector.corriendo());
    // The same unflagged line every 20 ms, so the stable weight has to come from the judge's count
    // of equal readings.
    pty.alimentar("US,GS,+002.347kg\r\n", 20);
    ASSERT_TRUE(esperar([&] { return lector.ultima_estable().has_value(); }));
    EXPECT_DOUBLE_EQ(lector.ultima_estable()->kg, 2.347);
    EXPECT_FALSE(lector.error());

    // Moving: the stable weight goes at once.
    pty.parar_alimentador();
    // The feeder is stopped first; otherwise its next 2.347 would replace the 2.5 before the test
    // could see it.
    pty.enviar("US,GS,+002.500kg\r\n");
    ASSERT_TRUE(esperar([&] { return lector.ultima() && lector.ultima()->kg == 2.5; }));
    EXPECT_FALSE(lector.ultima_estable());

    // Over the capacity: the sentence stands, the reading is kept, nothing stable.
    pty.enviar("ST,GS,+041.000kg\r\n");
    ASSERT_TRUE(esperar([&] { return lector.error().has_value(); }));
    EXPECT_EQ(*lector.error(),
              QStringLiteral("La báscula reportó 41.00 kg, más que su capacidad de 40 kg."));
    EXPECT_DOUBLE_EQ(lector.ultima()->kg, 41.0);
    EXPECT_FALSE(lector.ultima_estable());

    // Overload: shown, and reading goes on.
    pty.enviar("OL,GS,+999.999kg\r\n");
    // Waits for the text and not just for an error, because the capacity message from the step
    // before is still set.
    ASSERT_TRUE(esperar([&] { return lector.error() == QStringLiteral("La báscula marca sobrecarga."); }));
    pty.enviar("ST,GS,+001.000kg\r\n");
    ASSERT_TRUE(esperar([&] { return lector.ultima_estable().has_value(); }));
    EXPECT_FALSE(lector.error());

    // Silence clears nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    // 600 ms is longer than the 0.4 s silence bound, so the reader has gone through at least one
    // empty read by now.
    EXPECT_TRUE(lector.ultima_estable());

    detener_a_tiempo(lector, *f);
    lector.detener();
}

// A device that trickles one byte every 0.3 s and never ends its line: each byte comes before
// the silence bound, so the read itself never ends; stopping must not wait for it.
TEST_F(BasculaEnPty, DetenerNoEsperaAUnaLineaQueNuncaTermina)
{
    auto f = fuente();
    LectorContinuo lector(std::make_shared<Bascula>(f));
    lector.iniciar();
    ASSERT_TRUE(lector.corriendo());
    pty.alimentar("1", 300);
    // Well into a line that never ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    detener_a_tiempo(lector, *f);
    // The feeder has to end before the port is used again, or its loose digits would mix with the
    // next line.
    pty.parar_alimentador();
    // Opened again, the port reads as before: the stop belonged to the reader that ended.
    f->abrir();
    pty.enviar("+ 1.5 kg\r\n");
    const auto l = Bascula(f).leer();
    ASSERT_TRUE(l);
    EXPECT_DOUBLE_EQ(l->kg, 1.5);
    f->cerrar();
}

// A negative weight is published as the last reading but not as a stable one, even though the
// scale flagged it ST.
TEST_F(BasculaEnPty, PesoNegativoEsTara)
{
    auto f = fuente();
    LectorContinuo lector(std::make_shared<Bascula>(f));
    lector.iniciar();
    pty.enviar("ST,GS,-000.020kg\r\n");
    ASSERT_TRUE(esperar([&] { return lector.ultima().has_value(); }));
    EXPECT_DOUBLE_EQ(lector.ultima()->kg, -0.02);
    EXPECT_FALSE(lector.ultima_estable());
    lector.detener();
}

TEST_F(BasculaEnPty, CableDesconectadoTerminaElHilo)
{
    auto f = fuente();
    LectorContinuo lector(std::make_shared<Bascula>(f));
    lector.iniciar();
    pty.enviar("1.0\n");
    // Waits for a first reading, so the disconnection hits a reader that is already working.
    ASSERT_TRUE(esperar([&] { return lector.ultima().has_value(); }));
    pty.cerrar_maestro();
    // A read error ends the thread by itself, unlike silence or an overload, and its sentence
    // stays for the interface to show.
    ASSERT_TRUE(esperar([&] { return !lector.corriendo(); }));
    ASSERT_TRUE(lector.error());
    EXPECT_TRUE(lector.error()->startsWith(QStringLiteral("Error al leer"))) << lector.error()->toStdString();
    EXPECT_TRUE(f->abierta()); // open until detener
    lector.detener();
    EXPECT_FALSE(f->abierta());
}

// The interface thread reads while the reader replaces the fields; without the lock the copies
// of a Lectura being replaced tear.
TEST(LectorContinuoHilos, LecturaMientrasPublica)
{
    // Long texts of different lengths make each reading own real string data, so a copy taken
    // halfway through a replacement would show.
    QStringList lineas;
    for (int i = 0; i < 50; ++i)
        lineas << QStringLiteral("US,GS,+%1.000kg crudo largo para que el texto no quepa en corto %2")
                      .arg(i % 7)
                      .arg(QString(i, QLatin1Char('x')));
    LectorContinuo lector(
        std::make_shared<Bascula>(std::make_shared<FuenteSimulada>(lineas, true)), 0.0);
    lector.iniciar();
    qint64 vistas = 0;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 300) {
        if (const auto l = lector.ultima()) {
            ASSERT_TRUE(l->crudo.startsWith(QStringLiteral("US,GS,+")));
            ++vistas;
        }
        const auto e = lector.ultima_estable();
        (void)e;
    }
    lector.detener();
    // Without a single reading seen, the loop would have checked nothing and still passed.
    EXPECT_GT(vistas, 0);
}

// ---- settings --------------------------------------------------------------------------------

class AjustesDeBascula : public ConBaseDatos
{};

// A damaged or blank setting falls back to its default instead of failing: "cuarenta" leaves the
// capacity at 40 and a blank command becomes "P". Usable values are tidied: the port is trimmed,
// 4800.7 is cut to 4800 and "0,1" is read as 0.1.
TEST_F(AjustesDeBascula, PorOmisionYDanados)
{
    AjustesBascula a = ajustes_de(*db);
    EXPECT_FALSE(a.activa);
    EXPECT_TRUE(a.puerto.isEmpty());
    EXPECT_EQ(a.baudios, 9600);
    EXPECT_EQ(a.comando, QStringLiteral("P"));
    EXPECT_EQ(a.capacidad_kg, 40.0);
    EXPECT_EQ(a.paso_kg, 0.005);
    EXPECT_EQ(desde_config(*db), nullptr);

    db->set_config(QStringLiteral("bascula_activa"), QStringLiteral("1"));
    EXPECT_EQ(desde_config(*db), nullptr); // no port
    db->set_config(QStringLiteral("bascula_puerto"), QStringLiteral("  /dev/ttyUSB0 "));
    db->set_config(QStringLiteral("bascula_baudios"), QStringLiteral("4800.7"));
    db->set_config(QStringLiteral("bascula_comando"), QStringLiteral("   "));
    db->set_config(QStringLiteral("bascula_capacidad_kg"), QStringLiteral("cuarenta"));
    db->set_config(QStringLiteral("bascula_paso_kg"), QStringLiteral("0,1"));
    db->set_config(QStringLiteral("bascula_redondeo_arriba"), QStringLiteral("1"));
    db->set_config(QStringLiteral("bascula_por_pregunta"), QStringLiteral("1"));
    // The settings are a snapshot, so they are read again after the changes.
    a = ajustes_de(*db);
    EXPECT_EQ(a.puerto, QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(a.baudios, 4800);
    EXPECT_EQ(a.comando, QStringLiteral("P"));
    EXPECT_EQ(a.capacidad_kg, 40.0);
    EXPECT_EQ(a.paso_kg, 0.1);
    EXPECT_TRUE(a.hacia_arriba);
    const auto b = desde_config(*db);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->por_pregunta);
    EXPECT_EQ(b->comando, QByteArray("P"));
    EXPECT_EQ(b->iguales_para_estable, 3);
    auto *serial = dynamic_cast<FuenteSerial *>(b->fuente.get());
    ASSERT_NE(serial, nullptr);
    EXPECT_FALSE(serial->abierta()); // building it does not open the port
    EXPECT_EQ(serial->baudios, 4800);
    // Takes step and direction from the settings just stored: 2.34 is 23.4 steps of 0.1, rounded
    // up to 24, so 2.4 kg.
    EXPECT_EQ(peso_para_vender(2.34, *db), 2.4);
    EXPECT_EQ(comando_en_bytes(QStringLiteral("ñW")), QByteArray("W"));
}
