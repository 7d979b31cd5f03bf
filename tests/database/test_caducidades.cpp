/*
 * Exercises expiry dates on variants through a real database: the settings that switch them on,
 * the parsing of a date, its storage on the variant, its change when goods arrive and the list of
 * what is about to expire. Most tests build a variant from the record that con_fecha makes, act on
 * the database and read the stored date back with fecha_de. Refusals are compared by their exact
 * message through frase_de, usually followed by a check that nothing was written. The parsing
 * table needs no fixture because the parser is a static function.
 */
#include "comun/comun_catalogo.h"

#include <QDateTime>
#include <ctime>

namespace {

// Gives the message of the validation error that the action raises, or a null string when it
// raises none. A null QString equals "" under ==, so the tables can write "" for an accepted
// value. Another kind of exception passes through and fails the test.
template <typename F> QString frase_de(F &&f)
{
    try {
        f();
    } catch (const ErrorValidacion &e) {
        return e.mensaje();
    }
    return QString();
}

// A null date leaves the key out of the record altogether, while an empty one is stored as "".
// Both must end as a variant without a date, so keep the two cases apart.
Registro con_fecha(const QString &fecha, double stock = 4, bool controla = true)
{
    Registro r = Registro::object();
    r["stock"] = stock;
    r["controla_stock"] = controla;
    if (!fecha.isNull())
        r["caducidad"] = a_std(fecha);
    return r;
}

} // namespace

class Caducidades : public ConCatalogo
{
protected:
    // The variant must exist, since the result is dereferenced unchecked. A NULL date reads as ""
    // here, so tests that care about NULL ask es_nulo instead.
    QString fecha_de(qint64 v) { return db->obtener_variante(v)->texto("caducidad"); }
};

TEST_F(Caducidades, AjustesConSusValoresPorOmision)
{
    EXPECT_FALSE(db->caducidades_activas());
    EXPECT_EQ(db->dias_aviso_caducidad(), Database::DIAS_AVISO_CADUCIDAD);
    struct Caso
    {
        const char *guardado;
        int dias;
    };
    // A stored value that is out of range or not a number falls back to the default and is not
    // clamped: "400" gives 7, not 365. Spaces around a good number are ignored, so " 30 " gives
    // 30.
    const Caso casos[] = {{"400", 7}, {"abc", 7}, {"0", 7},     {"7.5", 7},
                          {"", 7},    {"1", 1},   {"365", 365}, {" 30 ", 30}};
    for (const Caso &c : casos) {
        db->set_config("caducidad_dias_aviso", c.guardado);
        EXPECT_EQ(db->dias_aviso_caducidad(), c.dias) << c.guardado;
    }
    // Of the texts tried, "1" alone switches the feature on; words such as "si" or "true" leave it
    // off.
    for (const char *otro : {"si", "true", "0", ""}) {
        db->set_config("caducidades_activas", otro);
        EXPECT_FALSE(db->caducidades_activas()) << otro;
    }
    db->set_config("caducidades_activas", "1");
    EXPECT_TRUE(db->caducidades_activas());
}

TEST_F(Caducidades, ConfigurarRechazaAntesDeEscribir)
{
    struct Caso
    {
        QVariant dias;
        QString frase;
        QString guardado;
    };
    // An empty phrase means the value is accepted. Decimals lose their fraction, so 7.9 is stored
    // as 7, while 0.5 falls below the minimum of 1 and is refused. Text is read as a number after
    // trimming, and NaN counts as not a number.
    const QList<Caso> casos = {
        {10, "", "10"},
        {7.9, "", "7"},
        {"15", "", "15"},
        {" 20 ", "", "20"},
        {365, "", "365"},
        {"abc", "Los días de aviso tienen que ser un número.", ""},
        {std::nan(""), "Los días de aviso tienen que ser un número.", ""},
        {0, "Los días de aviso van de 1 a 365.", ""},
        {0.5, "Los días de aviso van de 1 a 365.", ""},
        {366, "Los días de aviso van de 1 a 365.", ""},
        {-3, "Los días de aviso van de 1 a 365.", ""},
    };
    for (const Caso &c : casos) {
        // Starting from an empty config makes the "-" default below mean that nothing was written
        // in this round.
        db->conn->ejecutar("DELETE FROM config");
        db->conn->commit();
        EXPECT_EQ(frase_de([&] { db->configurar_caducidades(true, c.dias); }), c.frase)
            << c.dias.toString().toStdString();
        // Both settings are checked after a refusal: had the switch been saved before the days
        // were validated, the feature would be on with a rejected period.
        EXPECT_EQ(db->get_config("caducidad_dias_aviso", "-"),
                  c.frase.isEmpty() ? c.guardado : "-");
        EXPECT_EQ(db->get_config("caducidades_activas", "-"), c.frase.isEmpty() ? "1" : "-");
    }
}

TEST_F(Caducidades, ApagarlasGuardaLosDiasYLasFechas)
{
    const qint64 v = articulo("Yogur", con_fecha("2026-11-01"));
    db->configurar_caducidades(true, 12);
    db->configurar_caducidades(false);
    EXPECT_FALSE(db->caducidades_activas());
    EXPECT_EQ(db->dias_aviso_caducidad(), 12);
    EXPECT_EQ(fecha_de(v), "2026-11-01");
    // An invalid QVariant means that the days are not being changed, so the 12 saved earlier
    // survives both switching off and switching on again.
    db->configurar_caducidades(true, QVariant());
    EXPECT_TRUE(db->caducidades_activas());
    EXPECT_EQ(db->dias_aviso_caducidad(), 12);
}

TEST(FechaDeCaducidad, LeeLasFormasIsoYRechazaLoDemas)
{
    struct Caso
    {
        QVariant valor;
        QString fecha; // null: no date
    };
    // In week dates a missing day means Monday. ISO week 1 is the one holding January 4, so
    // 2026-W01-1 falls in the previous year, on 2025-12-29; forty-one weeks later, W42 starts on
    // 2026-10-12 and its third day is the 14th.
    const QList<Caso> leidas = {
        {QVariant(), QString()},
        {QString(""), QString()},
        {"2026-10-05", "2026-10-05"},
        {"  2026-10-05 ", "2026-10-05"},
        {"2026-10-05 18:30:00", "2026-10-05"},
        {"2026-10-05T18:30", "2026-10-05"},
        {"20261005", "2026-10-05"},
        {"2026-W42-3", "2026-10-14"},
        {"2026W423", "2026-10-14"},
        {"2026-W42", "2026-10-12"},
        {"2026W42", "2026-10-12"},
        {"2026-W01-1", "2025-12-29"},
        {"2026-W53-1", "2026-12-28"},
        {"2024-02-29", "2024-02-29"},
        {QDate(2026, 3, 9), "2026-03-09"},
        {QDateTime(QDate(2026, 3, 9), QTime(23, 59)), "2026-03-09"},
    };
    for (const Caso &c : leidas) {
        const QString f = Database::_fecha_de_caducidad(c.valor);
        EXPECT_EQ(f, c.fecha) << c.valor.toString().toStdString();
        // Equality cannot tell a null string from an empty one, so the absence of a date is
        // checked separately.
        EXPECT_EQ(f.isNull(), c.fecha.isNull()) << c.valor.toString().toStdString();
    }
    // Separators go everywhere or nowhere, which rules out "2026-1005" and "2026-W423". 2025 has
    // 52 ISO weeks, so its W53 is refused although that of 2026 is read. Blanks alone are an
    // error, unlike the empty string, and the message repeats the text untrimmed.
    for (const char *mala : {"05/10/2026", "2026-13-01", "2026-02-30", "2025-02-29", "2026-1005",
                             "202610-05", "2025-W53-1", "2026-W54-1", "2026-W00-1", "2026-W42-8",
                             "2026-W423", "0000-01-01", "abc", "   ", "2026-10", "mañana"}) {
        EXPECT_EQ(frase_de([&] { Database::_fecha_de_caducidad(QString::fromUtf8(mala)); }),
                  QStringLiteral("La fecha de caducidad no es válida: ") + QString::fromUtf8(mala))
            << mala;
    }
}

TEST_F(Caducidades, PonerCaducidadDesdeElFormulario)
{
    const qint64 v = articulo("Leche", con_fecha("2026-11-01", 4));
    // What the package says wins, even a later date with goods left.
    db->poner_caducidad(v, "2027-01-15");
    EXPECT_EQ(fecha_de(v), "2027-01-15");
    db->poner_caducidad(v, "20261201");
    EXPECT_EQ(fecha_de(v), "2026-12-01");
    // A refused date must leave the earlier one in place, as the next check confirms.
    EXPECT_EQ(frase_de([&] { db->poner_caducidad(v, "15/01/2027"); }),
              "La fecha de caducidad no es válida: 15/01/2027");
    EXPECT_EQ(fecha_de(v), "2026-12-01");
    // An empty text and an invalid QVariant both clear the column to NULL. The date is put back in
    // between so that the second clearing has something to remove.
    db->poner_caducidad(v, "");
    EXPECT_TRUE(db->obtener_variante(v)->es_nulo("caducidad"));
    db->poner_caducidad(v, "2026-12-01");
    db->poner_caducidad(v, QVariant());
    EXPECT_TRUE(db->obtener_variante(v)->es_nulo("caducidad"));
    EXPECT_EQ(frase_de([&] { db->poner_caducidad(v + 40, "2026-12-01"); }),
              "Ese producto ya no existe.");
    // The refusal for a missing variant must not leave a transaction open, or later writes would
    // join it.
    EXPECT_FALSE(db->conn->en_transaccion());
    EXPECT_EQ(contar("auditoria"), 0);
}

TEST_F(Caducidades, LaEntregaMueveLaFechaSegunLoQueQuedaba)
{
    struct Caso
    {
        bool controla;
        double stock;
        QString tenia, llega, queda; // null: no date
    };
    // With counted goods left, the earlier date wins because the old pieces are still on the
    // shelf: 4 left from 2026-11-01 plus a delivery for 2026-12-15 keeps 2026-11-01. With a
    // counted stock of zero the delivery's date replaces the old one, even by no date. Uncounted
    // goods take the new date, but keep the old one when none arrives.
    const QList<Caso> casos = {
        {true, 4, "2026-11-01", "2026-12-15", "2026-11-01"},
        {true, 4, "2026-11-01", "2026-10-20", "2026-10-20"},
        {true, 4, QString(), "2026-12-15", "2026-12-15"},
        {true, 4, "2026-11-01", QString(), "2026-11-01"},
        {true, 0, "2026-11-01", "2026-12-15", "2026-12-15"},
        {true, 0, "2026-11-01", QString(), QString()},
        {true, 0, QString(), QString(), QString()},
        {false, 0, "2026-11-01", QString(), "2026-11-01"},
        {false, 0, "2026-11-01", "2026-12-15", "2026-12-15"},
        {false, 0, "2026-11-01", "2026-10-01", "2026-10-01"},
    };
    int n = 0;
    for (const Caso &c : casos) {
        const qint64 v = articulo(QStringLiteral("Artículo %1").arg(++n),
                                  con_fecha(c.tenia, c.stock, c.controla));
        // The function writes through the caller's cursor, so its change belongs to this unit of
        // work and is committed here before being read back.
        UnidadDeTrabajo u(*db);
        db->_caducidad_al_recibir(u.cur(), v, c.llega);
        u.commit();
        const auto f = db->obtener_variante(v);
        EXPECT_EQ(f->es_nulo("caducidad"), c.queda.isNull()) << n;
        EXPECT_EQ(f->texto("caducidad"), c.queda.isNull() ? QString("") : c.queda) << n;
    }
    // A missing variant: nothing happens.
    UnidadDeTrabajo u(*db);
    EXPECT_NO_THROW(db->_caducidad_al_recibir(u.cur(), 9999, "2026-10-01"));
}

TEST_F(Caducidades, LoQueEstaPorCaducar)
{
    // A fixed day is passed as today, so the remaining days do not depend on the clock. The limit
    // is inclusive: seven days from October 5 reaches the 12th but not the 13th.
    const QDate hoy(2026, 10, 5);
    struct Caso
    {
        const char *nombre;
        const char *fecha;
        double stock;
        bool controla;
    };
    const Caso casos[] = {
        {"Yogur", "2026-10-05", 3, true},
        {"atún", "2026-10-04", 3, true},
        {"Leche", "2026-10-12", 3, true},
        {"Queso", "2026-10-13", 3, true}, // one day beyond the limit
        {"Crema", "2026-10-01", 0, true}, // nothing left on the shelf
        {"Agua", "2026-10-12", 0, false}, // not counted: always on the shelf
        {"Bolillo", "2026-10-12", 2, true},
    };
    for (const Caso &c : casos)
        articulo(c.nombre, con_fecha(c.fecha, c.stock, c.controla));
    articulo("Sin fecha", con_fecha(QString(), 3));
    const qint64 baja = articulo("Dado de baja", con_fecha("2026-10-06", 3));
    nombrar_en("venta_detalle", baja);
    db->eliminar_variante(baja);
    // A stored text that does not read as a date is left out.
    const qint64 rara = articulo("Raro", con_fecha(QString(), 3));
    // As plain text this value sorts before the limit, so a filter that merely compared strings
    // would let it into the list.
    db->conn->ejecutar("UPDATE variantes SET caducidad = '2026-00-00' WHERE id = ?", {rara});
    db->conn->commit();

    const Filas lista = db->variantes_por_caducar(7, hoy);
    QStringList nombres;
    QList<qint64> dias;
    for (const Fila &f : lista) {
        nombres << f.texto("nombre_producto");
        dias << f.entero("dias_restantes");
    }
    // The nearest date comes first, already expired goods included with negative days. Equal dates
    // go by name: Agua, Bolillo and Leche share the 12th although Leche was added first.
    EXPECT_EQ(nombres, (QStringList{"atún", "Yogur", "Agua", "Bolillo", "Leche"}));
    EXPECT_EQ(dias, (QList<qint64>{-1, 0, 7, 7, 7}));
    EXPECT_EQ(lista[0].texto("unidad_venta"), "pieza");
    EXPECT_TRUE(lista[0].contiene("por_empaque"));

    db->configurar_caducidades(true, 1);
    // Without a number of days the configured one applies: one day from October 5 leaves the tuna
    // of the 4th and the yogurt of the 5th.
    EXPECT_EQ(db->variantes_por_caducar(std::nullopt, hoy).size(), 2);
}

TEST_F(Caducidades, HoyEsLaFechaLocalAunqueEnUtcYaSeaManana)
{
    // Pick a zone whose date differs from universal time right now, so that a count taken from
    // the database engine's clock would be off by one day.
    const QByteArray antes = qgetenv("TZ");
    const int hora_utc = QDateTime::currentDateTimeUtc().time().hour();
    // The sign in these zone names is inverted: GMT+12 is twelve hours behind, GMT-14 fourteen
    // ahead. At 05:00 UTC the first is still on the previous day; at 12:00 UTC the second is
    // already at 02:00 of the next.
    qputenv("TZ", hora_utc < 12 ? "Etc/GMT+12" : "Etc/GMT-14");
    tzset();
    const QString hoy_local = QDate::currentDate().toString("yyyy-MM-dd");
    const QString hoy_utc = db->conn->escalar("SELECT date('now')").toString();
    const qint64 v = articulo("Pan", con_fecha(hoy_local, 2));
    const Filas lista = db->variantes_por_caducar(0);
    // The zone is restored before the checks because a failed ASSERT leaves the function at once
    // and would pass the changed zone on to later tests. A variable that was unset is removed, not
    // set to empty.
    if (antes.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", antes);
    tzset();

    // Confirms that the two dates really differed; if they matched, the zero below would prove
    // nothing.
    EXPECT_NE(hoy_local, hoy_utc);
    ASSERT_EQ(lista.size(), 1);
    EXPECT_EQ(lista[0].entero("id"), v);
    EXPECT_EQ(lista[0].entero("dias_restantes"), 0);
}

TEST_F(Caducidades, FechaDeUnaVarianteNuevaSeLeeIgual)
{
    // Creating a variant reads the date by the same rules as the form: a week date is stored as
    // its calendar day and an empty text as NULL.
    EXPECT_EQ(fecha_de(articulo("Galletas", con_fecha("2026-W42-3"))), "2026-10-14");
    EXPECT_TRUE(db->obtener_variante(articulo("Chicles", con_fecha("")))->es_nulo("caducidad"));
}
