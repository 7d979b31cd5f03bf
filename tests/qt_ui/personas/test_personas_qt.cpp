// The customers screen and its dialogs over a real shop file: the form's checks and what it
// stores, the guard against a phone correcting the customer meanwhile, deactivation and return.
#include "qt_ui/personas/personas_qt.h"
#include "qt_ui/kit/campos_qt.h"

#include "comun/comun_cuentas.h"
#include "qt_ui/comun/cabe_en_pantalla.h"
#include "qt_ui/comun/modales.h"
#include "qt_ui/comun/tienda_ui.h"
#include "tienda/cuentas_comun.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

namespace {

// Works the customer form, the customers tab and the dialogs for inactive customers and purchases,
// then reads the stored rows back to see what was really kept. These values index the form's
// campos, so their order has to match the order of its fields. A form is built either empty, for a
// new customer, or from a stored row, and guardar leaves guardado false when it refuses. The tests
// rely on that to fix the input and save again with the same form.
enum Campo { NOMBRE, TELEFONO, CORREO, DIRECCION, RFC, CP };

Fila buscar_fila(Database &db, qint64 id)
{
    // The id must belong to a stored customer, because the optional result is dereferenced without
    // a check. It is a new read each time, so it shows what the last save left.
    return *db.obtener_cliente(id);
}

} // namespace

// Has no SetUp of its own: each test stores the customers it needs, which keeps the row counts
// exact.
class PantallaClientes : public ConTiendaUi
{
protected:
    qint64 lupita()
    {
        return cuentas_prueba::cliente(*db, "Lupita", "5512345678");
    }
};

TEST_F(PantallaClientes, AltaGuardaLoQueElFormularioMuestra)
{
    FormularioCliente f(nullptr, *db);
    EXPECT_EQ(f.windowTitle(), "Agregar cliente");
    EXPECT_EQ(f.pais->currentData().toString(), "MX");
    EXPECT_EQ(f.campos[TELEFONO]->maxLength(), 10);
    EXPECT_EQ(f.campos[RFC]->maxLength(), 13);
    EXPECT_EQ(f.campos[CP]->maxLength(), 5);
    f.campos[NOMBRE]->setText("  Ana Ruiz ");
    f.campos[TELEFONO]->setText("2125551234");
    // Countries and tax regimes are chosen by their stored code, so the test does not depend on
    // the order or wording of the lists.
    f.pais->setCurrentIndex(f.pais->findData("US"));
    f.campos[RFC]->setText("ruaa800101ab1");
    f.regimen->setCurrentIndex(f.regimen->findData("616"));
    f.descuento->setValue(12.5);
    // A card read and then unticked is not kept.
    f.con_tarjeta->setChecked(true);
    f.numero_tarjeta->setText("0001234");
    f.con_tarjeta->setChecked(false);
    {
        VigilanteDeModales modales;
        // A ticked limit without an amount is refused, not saved as zero, since zero is what the
        // form stores for a customer with no limit.
        f.con_limite->setChecked(true);
        f.guardar();
        EXPECT_EQ(modales.texto_de("Falta un dato"), "Ingresa el límite de crédito.");
        EXPECT_FALSE(f.guardado);
    }
    f.limite->poner_valor(1500.0);
    f.guardar();
    ASSERT_TRUE(f.guardado);

    const auto filas = db->buscar_clientes("Ana Ruiz");
    ASSERT_EQ(filas.size(), 1);
    const Fila &c = filas.first();
    EXPECT_EQ(c.texto("nombre"), "Ana Ruiz");
    EXPECT_EQ(c.texto("telefono_pais"), "US");
    EXPECT_EQ(c.texto("rfc"), "RUAA800101AB1");
    EXPECT_EQ(c.texto("regimen_fiscal"), "616");
    // Fields left alone are stored as NULL, not as empty text. The name lost its outer spaces and
    // the RFC was turned to capitals on the way in.
    EXPECT_TRUE(c.es_nulo("uso_cfdi"));
    EXPECT_TRUE(c.es_nulo("codigo_postal_fiscal"));
    EXPECT_TRUE(c.es_nulo("numero_tarjeta"));
    EXPECT_EQ(c.entero("tiene_tarjeta"), 0);
    EXPECT_DOUBLE_EQ(c.numero("descuento"), 12.5);
    EXPECT_DOUBLE_EQ(c.numero("limite_credito"), 1500.0);

    // Opened and saved untouched, the customer of the United States stays one.
    FormularioCliente otra_vez(nullptr, *db, c);
    EXPECT_EQ(otra_vez.pais->currentData().toString(), "US");
    EXPECT_TRUE(otra_vez.con_limite->isChecked());
    otra_vez.con_limite->setChecked(false);
    otra_vez.guardar();
    ASSERT_TRUE(otra_vez.guardado);
    // The row in c was read before this second save and still holds the old limit, so the customer
    // is read again.
    const Fila guardada = buscar_fila(*db, c.entero("id"));
    EXPECT_EQ(guardada.texto("telefono_pais"), "US");
    EXPECT_DOUBLE_EQ(guardada.numero("limite_credito"), 0.0);
}

TEST_F(PantallaClientes, RechazosDelFormularioYDeLaTienda)
{
    const qint64 id = lupita();
    // Lupita is deactivated first, so the last case shows that an inactive customer still holds
    // her phone number and that the message says how to bring her back.
    db->eliminar_cliente(id, "admin");
    struct Caso
    {
        const char *nombre, *telefono;
        bool tarjeta;
        const char *titulo, *texto;
    };
    // Each case breaks a single rule and keeps the rest valid, so the message can come only from
    // that rule: a name of blanks, a card ticked but not read, five digits, and a number already
    // taken.
    const Caso casos[] = {
        {"  ", "5500000000", false, "Falta un dato", "El nombre del cliente es obligatorio."},
        {"Beto", "5500000000", true, "Falta un dato", "Debes leer la tarjeta del cliente."},
        {"Beto", "55123", false, "Error de validación", "El teléfono debe tener exactamente 10 dígitos."},
        {"Beto", "5512345678", false, "Error de validación",
         "«Lupita» (teléfono 5512345678) ya tiene ese teléfono. El mismo cliente no puede estar dos "
         "veces: búscalo en la lista y edítalo. Está dado de baja: reactívalo desde Clientes en vez "
         "de crear otro."},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.texto);
        FormularioCliente f(nullptr, *db);
        f.campos[NOMBRE]->setText(c.nombre);
        f.campos[TELEFONO]->setText(c.telefono);
        f.con_tarjeta->setChecked(c.tarjeta);
        VigilanteDeModales modales;
        f.guardar();
        EXPECT_EQ(modales.texto_de(c.titulo), QString::fromUtf8(c.texto));
        EXPECT_FALSE(f.guardado);
    }
    // The one row is Lupita, inactive but still counted. None of the four refused saves left a
    // customer behind.
    EXPECT_EQ(contar("clientes"), 1);
}

TEST_F(PantallaClientes, UnTelefonoCorrigioAlClienteMientrasSeEditaba)
{
    const qint64 id = lupita();
    FormularioCliente f(nullptr, *db, buscar_fila(*db, id));
    f.campos[CORREO]->setText("lupita@correo.mx");
    {
        // A second connection to the same file plays the phone. It changes the customer after the
        // form took its copy and before the form saves.
        Database telefono(ruta);
        telefono.editar_contacto_cliente(id, "Lupita", "5587654321", "Calle 5 #12", "MX", "cobrador",
                                         "telefono");
    }
    VigilanteDeModales modales;
    f.guardar();
    EXPECT_FALSE(f.guardado);
    EXPECT_EQ(modales.texto_de("Este cliente cambió"),
              "Mientras editabas, a este cliente le corrigieron datos (seguramente desde el "
              "teléfono del cobrador):\n\n• teléfono: 5512345678 → 5587654321\n\nYa los puse en el "
              "formulario como están ahora. Revísalos y vuelve a guardar.");
    // The form takes the new phone number but keeps the e-mail typed by the user. Nothing has been
    // written yet, so the stored e-mail is still empty.
    EXPECT_EQ(f.campos[TELEFONO]->text(), "5587654321");
    EXPECT_TRUE(buscar_fila(*db, id).texto("correo").isEmpty());

    f.guardar();
    ASSERT_TRUE(f.guardado);
    const Fila c = buscar_fila(*db, id);
    EXPECT_EQ(c.texto("telefono"), "5587654321");
    EXPECT_EQ(c.texto("correo"), "lupita@correo.mx");
    // The first warning also renewed the values the form compares against, so the second save goes
    // through without asking again.
    EXPECT_EQ(modales.cuantas("Este cliente cambió"), 1);
}

TEST_F(PantallaClientes, EliminarDaDeBajaYReactivarLoDevuelve)
{
    const qint64 id = lupita();
    cuentas_prueba::deuda(*db, id, 120.0, "2026-01-10", "cuaderno");
    cuentas_prueba::cliente(*db, "Beto", "5500000001");

    auto *sin_permiso = PantallaTabla::crear<TabClientes>(*db, [] { return QString("beto"); }, false, false);
    // Without permission the button is not created at all, so code that uses it has to allow for a
    // null pointer.
    EXPECT_EQ(sin_permiso->boton_eliminar, nullptr);
    delete sin_permiso;

    auto *t = PantallaTabla::crear<TabClientes>(*db, [] { return QString("admin"); });
    ASSERT_EQ(t->tabla->model()->rowCount(), 2);
    EXPECT_EQ(t->pie->text(), "2 cliente(s). Doble clic para editar.");
    EXPECT_FALSE(t->boton_editar->isEnabled());
    // Row 1 is Lupita although she was stored before Beto. The footer, which names the selected
    // customer, confirms that the right row was taken.
    t->tabla->selectRow(1);
    EXPECT_EQ(t->pie->text(), "Lupita  |  sin descuento");
    EXPECT_TRUE(t->boton_eliminar->isEnabled());

    VigilanteDeModales modales;
    modales.al_abrirse("Confirmar", [](QWidget *w) { VigilanteDeModales::pulsar(w, "Sí"); });
    t->boton_eliminar->click();
    EXPECT_EQ(modales.texto_de("Confirmar"), "¿Eliminar a 'Lupita'?");
    EXPECT_EQ(t->tabla->model()->rowCount(), 1);
    EXPECT_EQ(db->conn->escalar("SELECT activo FROM clientes WHERE id = ?", {id}).toInt(), 0);
    // Her debt stays in the receivables, without phone.
    const auto grupos = cuentas::cuentas_por_cliente(*db);
    // Beto owes nothing and has no group, so the only one left is Lupita's, with her debt of
    // $120.00.
    ASSERT_EQ(grupos.size(), 1);
    EXPECT_EQ(texto_de(grupos[0], "telefono"), "");

    DialogoClientesInactivos bajas(nullptr, *db, [] { return QString("admin"); });
    ASSERT_EQ(bajas.modelo->rowCount(), 1);
    bajas.reactivar();
    EXPECT_EQ(modales.texto_de("Aviso"), "Elige a quién quieres reactivar.");
    bajas.tabla->selectRow(0);
    bajas.reactivar();
    EXPECT_EQ(modales.texto_de("Listo"), "'Lupita' ya está de vuelta en la lista.");
    EXPECT_EQ(bajas.modelo->rowCount(), 0);
    EXPECT_EQ(db->conn->escalar("SELECT activo FROM clientes WHERE id = ?", {id}).toInt(), 1);
    // One entry for the removal and one for the return make two. The attempt with nothing selected
    // wrote none.
    EXPECT_EQ(db->conn->escalar("SELECT COUNT(*) FROM auditoria WHERE accion IN "
                                "('ELIMINAR_CLIENTE', 'REACTIVAR_CLIENTE')").toInt(), 2);
    delete t;
}

TEST_F(PantallaClientes, HistorialDeComprasCuentaTodas)
{
    const qint64 id = lupita();
    DialogoHistorialCompras vacio(nullptr, *db, buscar_fila(*db, id));
    EXPECT_EQ(vacio.resumen->text(), "0 compras registradas · $0.00 gastados en total");
    // The dialog is never shown, so isVisible would be false for any of its widgets. isHidden
    // tells whether the label itself was hidden.
    EXPECT_FALSE(vacio.sin_compras->isHidden());
    cuentas_prueba::venta_a_credito(*db, id, 1200.0, 200.0);
    cuentas_prueba::venta_a_credito(*db, id, 300.0, 300.0, QString(), "Apartado");
    DialogoHistorialCompras h(nullptr, *db, buscar_fila(*db, id));
    // The total adds the full price of the sales, 1200 + 300 = 1500, and not the money received so
    // far, 200 + 300 = 500. The layaway counts like the credit sale.
    EXPECT_EQ(h.resumen->text(), "2 compras registradas · $1,500.00 gastados en total");
    EXPECT_EQ(h.modelo->rowCount(), 2);
    EXPECT_TRUE(h.sin_compras->isHidden());
}

TEST_F(PantallaClientes, LosDialogosCabenEnLasPantallasDeLaTienda)
{
    const qint64 id = lupita();
    for (const QSize pantalla : {NETBOOK, MOSTRADOR}) {
        ConPantalla con(pantalla);
        FormularioCliente f(nullptr, *db, buscar_fila(*db, id));
        // The card and the limit are both ticked before measuring, so the form has to fit with its
        // optional parts in use.
        f.con_tarjeta->setChecked(true);
        f.con_limite->setChecked(true);
        EXPECT_TRUE(cabe_en_pantalla(&f, pantalla));
        f.close();
        DialogoHistorialCompras h(nullptr, *db, buscar_fila(*db, id));
        EXPECT_TRUE(cabe_en_pantalla(&h, pantalla));
        h.close();
        DialogoClientesInactivos b(nullptr, *db);
        EXPECT_TRUE(cabe_en_pantalla(&b, pantalla));
        b.close();
    }
}
