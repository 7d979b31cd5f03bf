/*
 * Checks the printers kept in the database: adding one trims and requires both names, and at most
 * one row carries the default mark. The tests change the list through Database calls, then read
 * the table or the lookup of the default to see where the mark ended up.
 */
#include "comun/comun_personas.h"

namespace {

QStringList alias(const Filas &filas)
{
    QStringList a;
    for (const Fila &f : filas)
        a << f.texto("alias");
    return a;
}

} // namespace

class ConImpresoras : public ConPersonas
{
protected:
    // Counts the marked rows in the table itself, because the lookup returns a single printer and
    // would hide a second mark.
    qint64 predeterminadas()
    {
        return db->conn->escalar("SELECT COUNT(*) FROM impresoras WHERE predeterminada = 1")
            .toLongLong();
    }
};

TEST_F(ConImpresoras, AltaPideAmbosNombres)
{
    EXPECT_RECHAZO(db->agregar_impresora("  ", "EPSON"),
                   "El alias de la impresora es obligatorio.");
    EXPECT_RECHAZO(db->agregar_impresora("Caja", " "),
                   "El nombre de la impresora en el sistema es obligatorio.");
    // Blank names count as missing, and neither refusal leaves a row behind.
    EXPECT_EQ(contar("impresoras"), 0);
    const qint64 id = db->agregar_impresora(" Caja ", " EPSON_TM_T20 ");
    const Fila f = db->listar_impresoras().first();
    EXPECT_EQ(f.entero("id"), id);
    EXPECT_EQ(f.texto("alias"), "Caja");
    EXPECT_EQ(f.texto("nombre_sistema"), "EPSON_TM_T20");
    EXPECT_EQ(f.entero("predeterminada"), 0);
    // The first printer without the mark leaves the register without a default.
    EXPECT_FALSE(db->obtener_impresora_predeterminada());
    EXPECT_EQ(contar("auditoria"), 0);
}

TEST_F(ConImpresoras, NuncaHayMasDeUnaPredeterminada)
{
    const qint64 a = db->agregar_impresora("caja", "EPSON", true);
    EXPECT_EQ(db->obtener_impresora_predeterminada()->entero("id"), a);
    const qint64 b = db->agregar_impresora("Bodega", "HP", true);
    EXPECT_EQ(predeterminadas(), 1);
    EXPECT_EQ(db->obtener_impresora_predeterminada()->entero("id"), b);
    db->agregar_impresora("caja", "EPSON2"); // aliases may repeat
    // Sorted by alias and not by age: Bodega was added second yet comes first.
    EXPECT_EQ(alias(db->listar_impresoras()), (QStringList{"Bodega", "caja", "caja"}));

    db->establecer_impresora_predeterminada(a);
    EXPECT_EQ(predeterminadas(), 1);
    EXPECT_EQ(db->obtener_impresora_predeterminada()->entero("id"), a);

    // An id that no longer exists clears the mark everywhere.
    db->establecer_impresora_predeterminada(999);
    EXPECT_EQ(predeterminadas(), 0);
    EXPECT_FALSE(db->obtener_impresora_predeterminada());

    db->establecer_impresora_predeterminada(b);
    // Deleting the default promotes no other printer; the two named caja stay, both unmarked.
    db->eliminar_impresora(b);
    EXPECT_FALSE(db->obtener_impresora_predeterminada());
    EXPECT_EQ(contar("impresoras"), 2);
    EXPECT_FALSE(db->conn->en_transaccion());
}
