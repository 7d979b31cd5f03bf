// School-list packages: articles merged and checked, codes against variants and other packages,
// the special price, the listing's prices, the scanner lookup and the audit rows.
#include "comun/comun_precios.h"

// Runs the package methods of the database class against a small catalogue that SetUp builds anew
// for each test, then reads the tables back through the same connection to see what was really
// stored. Articles go in as variant and quantity pairs; the tests follow them through merging,
// validation, storage, pricing and the audit row. Where a test changes a row with its own UPDATE,
// it commits before calling the next method. Two tests open a second connection on the same file
// to check that codes are verified under the write lock.
class Paquetes : public ConPrecios
{
protected:
    // The two sources of a price are both covered: lapiz carries its own 5.5 and cost 2.5 over the
    // product's 6 and 2, while cuaderno and goma give none and fall back to the product's 25 and
    // 4. The totals expected further down are worked out from these figures.
    void SetUp() override
    {
        ConPrecios::SetUp();
        const qint64 cuadernos =
            producto(QStringLiteral("Cuaderno"), QStringLiteral("Cuadernos"), 25, 12);
        cuaderno = variante(cuadernos, QStringLiteral("750100"));
        const qint64 lapices = producto(QStringLiteral("Lápiz"), QStringLiteral("Escritura"), 6, 2);
        lapiz =
            variante(lapices, QStringLiteral("750200"), 5.5, 1, 10, 1, QStringLiteral("Rojo"), 2.5);
        const qint64 gomas = producto(QStringLiteral("Goma"), QStringLiteral("Escritura"), 4);
        goma = variante(gomas, QStringLiteral("750300"));
        // Hangs from the same product as goma, which the tests do sell, so a refusal of this one
        // can only come from the variant's own state.
        variante_baja =
            variante(gomas, QStringLiteral("750399"), {}, 0, 0, 1, QStringLiteral("Vieja"));
        const qint64 retirado =
            producto(QStringLiteral("Compás"), QStringLiteral("Geometría"), 40, 0, "pieza", 0);
        // The reverse case: the variant is created just like goma, but its product is the retired
        // one, so the check has to look at the product too.
        de_producto_baja = variante(retirado, QStringLiteral("750400"));
    }
    // Counts whole tables, so it only fits tests in which no package was saved before; it also
    // relies on SetUp leaving no audit rows.
    void sin_escrituras()
    {
        EXPECT_EQ(contar("paquetes"), 0);
        EXPECT_EQ(contar("paquete_detalle"), 0);
        EXPECT_EQ(contar("auditoria"), 0);
    }
    // Ordering by id gives the rows in the order they were inserted, so comparing this list checks
    // the articles' positions as well as their quantities.
    QList<std::pair<qint64, double>> guardados(qint64 paquete)
    {
        QList<std::pair<qint64, double>> r;
        for (const Fila &f : db->conn->consultar("SELECT variante_id, cantidad FROM "
                                                 "paquete_detalle WHERE paquete_id = ? ORDER BY id",
                                                 {paquete}))
            r.append({f.entero("variante_id"), f.numero("cantidad")});
        return r;
    }
    qint64 cuaderno = 0, lapiz = 0, goma = 0, variante_baja = 0, de_producto_baja = 0;
};

TEST_F(Paquetes, UnaVarianteRepetidaSeSumaEnSuPrimerLugar)
{
    // lapiz comes twice, so 2 + 3 = 5 is kept at its first place, ahead of cuaderno. The quantity
    // of goma arrives as text and is still taken as a number, and the spaces around name and code
    // are dropped before saving.
    const qint64 id =
        db->agregar_paquete(QStringLiteral(" Lista 1° "),
                            {{lapiz, 2}, {cuaderno, 1}, {lapiz, 3}, {goma, QStringLiteral("0.5")}},
                            QStringLiteral(" L1 "), QVariant(), "ana");
    EXPECT_EQ(guardados(id),
              (QList<std::pair<qint64, double>>{{lapiz, 5}, {cuaderno, 1}, {goma, 0.5}}));
    const auto p = db->conn->uno("SELECT * FROM paquetes WHERE id = ?", {id});
    ASSERT_TRUE(p);
    EXPECT_EQ(p->texto("nombre"), QStringLiteral("Lista 1°"));
    EXPECT_EQ(p->texto("codigo"), QStringLiteral("L1"));
    EXPECT_TRUE(p->es_nulo("precio_especial"));
    EXPECT_EQ(p->entero("activo"), 1);
    const Filas a = auditoria("AGREGAR_PAQUETE");
    ASSERT_EQ(a.size(), 1);
    // The count is of merged articles: four lines were given, three were stored.
    EXPECT_EQ(a[0].texto("detalle"), QStringLiteral("Armó el paquete 'Lista 1°' (3 artículo(s))"));
    EXPECT_EQ(a[0].texto("entidad"), QStringLiteral("paquete"));
    EXPECT_EQ(a[0].entero("entidad_id"), id);
}

TEST_F(Paquetes, PrecioEspecialRedondeadoACentavos)
{
    // The price is given as text and rounded to cents before it is stored: 1199.999 becomes
    // 1200.00, which is also the figure the audit detail shows.
    const qint64 id =
        db->agregar_paquete("Lista 2", {{cuaderno, 4}}, QString(), QStringLiteral("1199.999"));
    EXPECT_DOUBLE_EQ(
        db->conn->escalar("SELECT precio_especial FROM paquetes WHERE id = ?", {id}).toDouble(),
        1200.0);
    // A package without a code stores NULL and not an empty text.
    EXPECT_TRUE(db->conn->escalar("SELECT codigo FROM paquetes WHERE id = ?", {id}).isNull());
    EXPECT_EQ(auditoria("AGREGAR_PAQUETE")[0].texto("detalle"),
              QStringLiteral("Armó el paquete 'Lista 2' (1 artículo(s), a $1,200.00)"));
    // Empty text and a null value both mean there is no special price. Text made only of spaces is
    // different: the refusals below expect it to be rejected as not a number.
    EXPECT_EQ(Database::_precio_especial(QStringLiteral("")), std::nullopt);
    EXPECT_EQ(Database::_precio_especial(QVariant()), std::nullopt);
    EXPECT_EQ(Database::_precio_especial(80), std::optional<double>(80.0));
}

TEST_F(Paquetes, RechazosNoEscribenNada)
{
    const QString ya_es = QStringLiteral("Ese código ya es de un producto: al pasarlo por el "
                                         "lector no se sabría cuál de los dos es.");
    struct C
    {
        QString nombre;
        QList<ArticuloPaquete> articulos;
        QString codigo;
        QVariant precio;
        QString sentencia;
    };
    // Each case spoils one thing in an otherwise valid package. A price of 0.004 is above zero as
    // given but is 0.00 in cents, so it is refused; "inf" and a decimal comma do not count as
    // numbers. The zero quantity follows a good line, so one bad article refuses the whole
    // package. The code with spaces around it must still clash with 750200.
    const C casos[] = {
        {"  ", {{lapiz, 1}}, {}, {}, "El nombre del paquete es obligatorio."},
        {"P", {{lapiz, 1}}, {}, "barato", "El precio del paquete tiene que ser un número."},
        {"P", {{lapiz, 1}}, {}, "   ", "El precio del paquete tiene que ser un número."},
        {"P", {{lapiz, 1}}, {}, "inf", "El precio del paquete tiene que ser un número."},
        {"P", {{lapiz, 1}}, {}, "12,50", "El precio del paquete tiene que ser un número."},
        {"P", {{lapiz, 1}}, {}, 0.004, "El precio del paquete debe ser mayor a cero."},
        {"P", {{lapiz, 1}}, {}, -5, "El precio del paquete debe ser mayor a cero."},
        {"P", {{lapiz, "dos"}}, {}, {}, "La cantidad de cada artículo tiene que ser un número."},
        {"P",
         {{lapiz, QVariant()}},
         {},
         {},
         "La cantidad de cada artículo tiene que ser un número."},
        {"P",
         {{lapiz, 1}, {goma, 0}},
         {},
         {},
         "La cantidad de cada artículo debe ser mayor a cero."},
        {"P", {{variante_baja, 1}}, {}, {}, "Uno de los artículos ya no está en el inventario."},
        {"P", {{de_producto_baja, 1}}, {}, {}, "Uno de los artículos ya no está en el inventario."},
        {"P", {{99999, 1}}, {}, {}, "Uno de los artículos ya no está en el inventario."},
        {"P", {}, {}, {}, "Agrega al menos un artículo al paquete."},
        {"P", {{lapiz, 1}}, " 750200 ", {}, ya_es},
        {"P", {{lapiz, 1}}, "750399", {}, ya_es}, // the code of a deactivated variant
    };
    for (const C &c : casos)
        EXPECT_RECHAZO(c.sentencia,
                       db->agregar_paquete(c.nombre, c.articulos, c.codigo, c.precio, "ana"));
    // Checking once after the loop is enough, since a row left by any of the cases would still be
    // there. The connection would also see its own uncommitted rows, hence the separate check that
    // no transaction stays open.
    sin_escrituras();
    EXPECT_FALSE(db->conn->en_transaccion());
}

TEST_F(Paquetes, CodigoDeOtroPaquete)
{
    const qint64 uno = db->agregar_paquete("Uno", {{lapiz, 1}}, "K-1");
    const qint64 dos = db->agregar_paquete("Dos", {{goma, 1}}, "K-2");
    EXPECT_RECHAZO("Ya hay otro paquete con ese código.",
                   db->agregar_paquete("Tres", {{goma, 1}}, "K-1"));
    EXPECT_RECHAZO("Ya hay otro paquete con ese código.",
                   db->editar_paquete(dos, "Dos", {{goma, 1}}, "K-1"));
    // Its own code is not another's.
    EXPECT_NO_THROW(db->editar_paquete(uno, "Uno", {{lapiz, 2}}, " K-1 "));
    EXPECT_EQ(contar("paquetes"), 2);
}

TEST_F(Paquetes, EditarReemplazaTodo)
{
    const qint64 id = db->agregar_paquete("Lista", {{lapiz, 1}, {goma, 2}}, "L", 20.0, "ana");
    // The null code and price clear the stored "L" and 20.0 instead of leaving them as they were.
    // The old articles go too, and the repeated cuaderno merges as it does when adding: 2 + 1 = 3.
    db->editar_paquete(id, " Lista nueva ", {{cuaderno, 2}, {cuaderno, 1}}, QString(), QVariant(),
                       "luis");
    const auto p = db->conn->uno("SELECT * FROM paquetes WHERE id = ?", {id});
    EXPECT_EQ(p->texto("nombre"), QStringLiteral("Lista nueva"));
    EXPECT_TRUE(p->es_nulo("codigo"));
    EXPECT_TRUE(p->es_nulo("precio_especial"));
    EXPECT_EQ(guardados(id), (QList<std::pair<qint64, double>>{{cuaderno, 3}}));
    const Filas a = auditoria("EDITAR_PAQUETE");
    ASSERT_EQ(a.size(), 1);
    EXPECT_EQ(a[0].texto("detalle"),
              QStringLiteral("Editó el paquete 'Lista nueva' (1 artículo(s))"));
    EXPECT_EQ(a[0].texto("empleado_usuario"), QStringLiteral("luis"));

    db->editar_paquete(id, "Lista nueva", {{cuaderno, 3}}, QString(), 55.5, "luis");
    // Index 1 because the first edit's row stays at 0: each edit adds its own audit row.
    EXPECT_EQ(auditoria("EDITAR_PAQUETE")[1].texto("detalle"),
              QStringLiteral("Editó el paquete 'Lista nueva' (1 artículo(s), a $55.50)"));
}

TEST_F(Paquetes, EditarOEliminarUnoQueNoExiste)
{
    EXPECT_RECHAZO("Ese paquete ya no existe.", db->editar_paquete(77, "X", {{lapiz, 1}}));
    const qint64 id = db->agregar_paquete("Apagado", {{lapiz, 1}});
    // A package switched off is treated like one that was never there: editing it gives the same
    // message as the unknown id 77.
    db->conn->ejecutar("UPDATE paquetes SET activo = 0 WHERE id = ?", {id});
    db->conn->commit();
    EXPECT_RECHAZO("Ese paquete ya no existe.", db->editar_paquete(id, "X", {{lapiz, 1}}));
    EXPECT_RECHAZO("Ese paquete ya no existe.", db->eliminar_paquete(77));
    EXPECT_EQ(auditoria("EDITAR_PAQUETE").size(), 0);
    EXPECT_EQ(auditoria("ELIMINAR_PAQUETE").size(), 0);
}

TEST_F(Paquetes, EliminarBorraArticulosYPaquete)
{
    const qint64 id = db->agregar_paquete("Kit", {{lapiz, 1}, {goma, 1}});
    // Shares goma with the deleted package, so a delete that picked rows by variant instead of by
    // package would show up here.
    const qint64 otro = db->agregar_paquete("Otro", {{goma, 1}});
    db->eliminar_paquete(id, "ana");
    EXPECT_EQ(contar("paquetes"), 1);
    EXPECT_EQ(guardados(id).size(), 0);
    EXPECT_EQ(guardados(otro).size(), 1);
    const Filas a = auditoria("ELIMINAR_PAQUETE");
    ASSERT_EQ(a.size(), 1);
    // The audit row still names the package once the package's own row is gone.
    EXPECT_EQ(a[0].texto("detalle"), QStringLiteral("Eliminó el paquete 'Kit'"));
    EXPECT_EQ(a[0].entero("entidad_id"), id);
}

TEST_F(Paquetes, ArticuloDadoDeBajaSeReportaYNoCuenta)
{
    const qint64 id = db->agregar_paquete("Lista 3", {{lapiz, 2}, {cuaderno, 3}, {goma, 1.5}});
    db->conn->ejecutar("UPDATE variantes SET activo = 0 WHERE id = ?", {cuaderno});
    db->conn->commit();

    // The deactivated cuaderno stays in the list at its saved place, marked with vigente 0 and
    // still priced, so that a caller can show what is missing.
    const Filas arts = db->articulos_de_paquete(id);
    ASSERT_EQ(arts.size(), 3);
    EXPECT_EQ(arts[0].entero("id"), lapiz);
    EXPECT_EQ(arts[0].texto("nombre_producto"), QStringLiteral("Lápiz"));
    EXPECT_EQ(arts[0].texto("color"), QStringLiteral("Rojo"));
    EXPECT_EQ(arts[0].texto("categoria"), QStringLiteral("Escritura"));
    EXPECT_DOUBLE_EQ(arts[0].numero("precio_venta_efectivo"), 5.5); // the variant's own price
    EXPECT_DOUBLE_EQ(arts[0].numero("precio_costo_efectivo"), 2.5);
    EXPECT_DOUBLE_EQ(arts[0].numero("cantidad"), 2);
    EXPECT_EQ(arts[0].entero("vigente"), 1);
    EXPECT_EQ(arts[1].entero("vigente"), 0);
    EXPECT_DOUBLE_EQ(arts[1].numero("precio_venta_efectivo"), 25); // the product's price
    for (const char *col :
         {"codigo", "stock", "controla_stock", "unidad_venta", "por_empaque", "caducidad"})
        EXPECT_TRUE(arts[2].contiene(QString::fromLatin1(col))) << col;

    const Filas lista = db->listar_paquetes();
    ASSERT_EQ(lista.size(), 1);
    // The count includes the deactivated article while the price leaves it out: with its 3 × 25
    // the total would be 92 instead of 17.
    EXPECT_EQ(lista[0].entero("articulos"), 3);
    EXPECT_DOUBLE_EQ(lista[0].numero("precio_normal"), 17.0); // 2 × 5.50 + 1.5 × 4
    EXPECT_DOUBLE_EQ(lista[0].numero("precio"), 17.0);

    // Saving the same articles again is refused while the deactivated one is among them; taking it
    // out is what lets the edit through.
    EXPECT_RECHAZO("Uno de los artículos ya no está en el inventario.",
                   db->editar_paquete(id, "Lista 3", {{lapiz, 2}, {cuaderno, 3}, {goma, 1.5}}));
    EXPECT_NO_THROW(db->editar_paquete(id, "Lista 3", {{lapiz, 2}, {goma, 1.5}}));
}

TEST_F(Paquetes, ListarFiltraOrdenaYDaPrecios)
{
    db->agregar_paquete("primaria", {{cuaderno, 2}}, "PRI-1", 45.0);
    db->agregar_paquete("Kínder", {{lapiz, 3}, {goma, 1}});
    db->agregar_paquete("Secundaria", {{cuaderno, 1}, {lapiz, 1}}, "SEC");
    const qint64 apagado = db->agregar_paquete("Apagado", {{goma, 1}}, "PRI-9");
    db->conn->ejecutar("UPDATE paquetes SET activo = 0 WHERE id = ?", {apagado});
    db->conn->commit();

    auto nombres = [](const Filas &filas) {
        QStringList r;
        for (const Fila &f : filas)
            r << f.texto("nombre");
        return r;
    };
    const Filas todos = db->listar_paquetes();
    // The order ignores case: comparing raw characters would put "Secundaria" before "primaria",
    // as capitals sort first. The inactive package is left out.
    EXPECT_EQ(nombres(todos), (QStringList{"Kínder", "primaria", "Secundaria"}));
    // 3 × 5.50 + 4 = 20.50, and without a special price both columns agree. The next package is
    // worth 2 × 25 = 50 but sells at its special 45.
    EXPECT_DOUBLE_EQ(todos[0].numero("precio_normal"), 20.5);
    EXPECT_DOUBLE_EQ(todos[0].numero("precio"), 20.5);
    EXPECT_DOUBLE_EQ(todos[1].numero("precio_normal"), 50.0);
    EXPECT_DOUBLE_EQ(todos[1].numero("precio"), 45.0);
    EXPECT_EQ(todos[2].entero("articulos"), 2);
    EXPECT_TRUE(todos[0].contiene("es_ejemplo"));

    // The search text is trimmed and case does not matter. "Apagado" has the code PRI-9, which
    // would match, but it is inactive.
    EXPECT_EQ(nombres(db->listar_paquetes(" pri ")), (QStringList{"primaria"}));
    EXPECT_EQ(nombres(db->listar_paquetes("sec")), (QStringList{"Secundaria"}));
    // A package without code matches on its name only.
    EXPECT_EQ(nombres(db->listar_paquetes("Kí")), (QStringList{"Kínder"}));
    EXPECT_TRUE(db->listar_paquetes("xyz").isEmpty());
}

TEST_F(Paquetes, PorCodigo)
{
    const qint64 id = db->agregar_paquete("Lista", {{lapiz, 1}}, "123");
    const auto p = db->paquete_por_codigo(QStringLiteral(" 123 "));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->entero("id"), id);
    // An empty or blank code finds nothing, and "12" does not find "123": the lookup wants the
    // whole code, unlike the listing's search.
    EXPECT_FALSE(db->paquete_por_codigo(QString()));
    EXPECT_FALSE(db->paquete_por_codigo(QStringLiteral("  ")));
    EXPECT_FALSE(db->paquete_por_codigo(QStringLiteral("12")));
    db->conn->ejecutar("UPDATE paquetes SET activo = 0 WHERE id = ?", {id});
    db->conn->commit();
    EXPECT_FALSE(db->paquete_por_codigo(QStringLiteral("123")));
}

TEST_F(Paquetes, ElCodigoSeCompruebaConElCandado)
{
    // Keeps the wait for the lock short, so that the blocked call fails after about a tenth of a
    // second.
    db->conn->ejecutar_script("PRAGMA busy_timeout = 100");
    Conexion otra(ruta);
    // Takes the write lock at once without writing anything. Reads are still possible, so the
    // exception shows that adding a package needs the lock.
    otra.ejecutar_script("BEGIN IMMEDIATE");
    EXPECT_THROW(db->agregar_paquete("Lista", {{lapiz, 1}}, "NUEVO"), ErrorBaseDatos);
    EXPECT_FALSE(db->conn->en_transaccion());
    otra.rollback();
    sin_escrituras();
}

TEST_F(Paquetes, NadieCuelaElMismoCodigoEntreLaRevisionYElAlta)
{
    // The tablet's connection tries to give a new variant the code while the package checks it.
    Conexion tableta(ruta);
    bool bloqueada = false;
    // Tied to db's handle and to the text of the query that looks the code up among the variants.
    // If that SQL is reworded the callback no longer runs, which the check on entro() below brings
    // to light.
    Intruso intruso(db->conn->handle(), QStringLiteral("FROM variantes WHERE codigo"), [&] {
        try {
            tableta.ejecutar("INSERT INTO variantes (producto_id, codigo) SELECT producto_id, "
                             "'NUEVO' FROM variantes "
                             "WHERE id = ?",
                             {lapiz});
            tableta.commit();
        } catch (const ErrorBaseDatos &e) {
            // Only a lock error counts: if the insert failed for another reason, the flag would
            // stay false and the test would fail.
            bloqueada = e.es_bloqueo();
            tableta.rollback();
        }
    });
    db->agregar_paquete("Lista", {{lapiz, 1}}, "NUEVO");
    EXPECT_TRUE(intruso.entro());
    EXPECT_TRUE(bloqueada);
    EXPECT_FALSE(db->conn->uno("SELECT id FROM variantes WHERE codigo = 'NUEVO'"));
}

TEST_F(Paquetes, SinSuAuditoriaNoQuedaNada)
{
    // Created before audit rows are made to fail, because adding it needs one itself.
    const qint64 id = db->agregar_paquete("Kit", {{lapiz, 1}}, "K");
    auditoria_imposible();
    EXPECT_THROW(db->agregar_paquete("Otro", {{goma, 1}}), ErrorBaseDatos);
    // Name, code and articles all differ from the stored ones, so any part of the edit that
    // outlived the rollback would show in the checks below.
    EXPECT_THROW(db->editar_paquete(id, "Kit nuevo", {{goma, 2}}, "K2"), ErrorBaseDatos);
    EXPECT_THROW(db->eliminar_paquete(id), ErrorBaseDatos);
    EXPECT_FALSE(db->conn->en_transaccion());
    EXPECT_EQ(contar("paquetes"), 1);
    EXPECT_EQ(db->conn->escalar("SELECT nombre || codigo FROM paquetes").toString(),
              QStringLiteral("KitK"));
    EXPECT_EQ(guardados(id), (QList<std::pair<qint64, double>>{{lapiz, 1}}));
}
