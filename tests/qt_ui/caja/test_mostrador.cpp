// The top-ups and bill-payments screens: their refusals in order, the record reaching the history
// and the shift's cash count, the types dialog and the export.
#include "qt_ui/caja/mostrador_qt.h"
#include "qt_ui/kit/campos_qt.h"
#include "qt_ui/caja/tipos_mostrador_qt.h"
#include "qt_ui/comun/modales.h"
#include "qt_ui/comun/tienda_ui.h"
#include "qt_ui/comun/comprobar_que_cabe.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <gtest/gtest.h>

namespace {
// Builds the top-ups tab over the fixture's store. The tab asks for the user through a lambda that
// holds the fixture, so it must not outlive the test.
class MostradorUi : public ConTiendaUi
{
protected:
    QString usuario = "beto";
    std::unique_ptr<TabRecargas> recargas()
    {
        return std::make_unique<TabRecargas>(*db, [this] { return usuario; });
    }
};

// Finds a button at any depth below w by its exact label, the "+ " of "+ Agregar" included, and
// returns nullptr if there is none. The tests click the result directly, so a label changed in a
// dialog must be changed here too.
QPushButton *boton(QWidget *w, const QString &texto)
{
    for (QPushButton *b : w->findChildren<QPushButton *>())
        if (b->text() == texto)
            return b;
    return nullptr;
}
} // namespace

// Each step mends only what the previous refusal asked for and keeps the rest, so the titles come
// out in the order in which registrar() checks: shift, type, amount, phone, confirmation. Moving a
// step breaks the ones after it.
TEST_F(MostradorUi, CadaNegativaEnSuOrden)
{
    auto t = recargas();
    struct Paso
    {
        std::function<void()> preparar;
        const char *titulo;
    };
    const QList<Paso> pasos{
        {[] {}, "Sin turno de caja abierto"},
        {[&] { db->abrir_turno("beto", 100.0); }, "Falta la lista"},
        {[&] {
             // The tab was built while there were no types, so it has to read them again before
             // one can be chosen.
             db->agregar_tipo_recarga("Telcel", 5.0);
             t->refrescar();
         },
         "Falta el monto"},
        {[&] {
             t->campo_monto()->poner_valor(100);
             t->campo_telefono()->setText("551234567"); // nine digits
         },
         "Revisa el número"},
        {[&] {
             // Ten digits now pass the length check, and the two numbers differ in the last one, 8
             // against 9.
             t->campo_telefono()->setText("5512345678");
             t->campo_confirmacion()->setText("5512345679");
         },
         "Los números no coinciden"},
        {[&] { t->campo_confirmacion()->setText("5512345678"); }, "Confirmar recarga"},
    };
    for (const Paso &p : pasos) {
        p.preparar();
        // A new watcher for each step, so titulos() holds the boxes of this attempt alone.
        // Comparing the whole list also catches a second box opened after the first.
        VigilanteDeModales v; // the confirmation is answered "No"
        t->registrar();
        EXPECT_EQ(v.titulos(), QStringList{QString::fromUtf8(p.titulo)});
    }
    // Six attempts, the last of them answered "No", and not one row written.
    EXPECT_EQ(contar("recargas"), 0);
    // "No" keeps every field.
    EXPECT_EQ(t->campo_telefono()->text(), "5512345678");
    EXPECT_EQ(t->campo_monto()->leer(), 100);
}

// Follows one top-up of 1,234.50 with a commission of 5.00 through the form, the confirmation, the
// history and the cash count; the total must be 1,239.50 in all of them.
TEST_F(MostradorUi, UnaRecargaLlegaAlHistorialYAlCorte)
{
    const qint64 turno = db->abrir_turno("beto", 100.0);
    db->agregar_tipo_recarga("AT&T", 2.5);
    db->agregar_tipo_recarga("Telcel", 5.0);
    auto t = recargas();
    // Two types with different commissions, so the 5.0 below proves that the field follows the
    // chosen one: AT&T would have left 2.5.
    t->lista_tipos()->setCurrentIndex(1);
    EXPECT_EQ(t->campo_comision()->leer(), 5.0);
    t->campo_monto()->poner_valor(1234.5);
    EXPECT_EQ(t->etiqueta_total()->text(), "TOTAL A COBRAR: $1,239.50");
    t->campo_telefono()->setText("5512345678");
    t->campo_confirmacion()->setText("5512345678");
    VigilanteDeModales v;
    // Set before registrar(), which does not return until the box is answered. Without this the
    // watcher would say "No" and nothing would be recorded.
    v.al_abrirse("Confirmar recarga", [](QWidget *w) { VigilanteDeModales::pulsar(w, "Sí"); });
    t->registrar();
    EXPECT_EQ(v.titulos(), (QStringList{"Confirmar recarga", "Registrado"}));
    EXPECT_EQ(v.texto_de("Confirmar recarga"),
              "¿Registrar recarga de «Telcel» al 5512345678 por $1,239.50?\n"
              "(recarga $1,234.50 + comisión $5.00)\n\nRecuerda: esto solo registra el cobro. "
              "La recarga se hace en tu app o terminal de siempre.");
    ASSERT_EQ(t->modelo_historial()->rowCount(), 1);
    const Fila r = *t->modelo_historial()->fila(0);
    EXPECT_EQ(r.texto("numero_telefono"), "5512345678");
    EXPECT_EQ(r.texto("empleado_usuario"), "beto");
    // Column 5 shows what the customer paid, commission included, and not the amount of the
    // top-up.
    EXPECT_EQ(t->modelo_historial()->data(t->modelo_historial()->index(0, 5)).toString(), "$1,239.50");
    // The form is cleared, the type stays chosen.
    EXPECT_EQ(t->campo_monto()->leer(), 0);
    EXPECT_TRUE(t->campo_telefono()->text().isEmpty());
    EXPECT_EQ(t->lista_tipos()->currentText(), "Telcel");
    // The shift's cash count has the top-up and its commission.
    const Registro corte = db->calcular_corte_caja(turno);
    // The total already carries the commission (1,234.50 + 5.00), so recargas_comision is a part
    // of it and must not be added again.
    EXPECT_DOUBLE_EQ(numero_de(corte, "recargas_total"), 1239.5);
    EXPECT_DOUBLE_EQ(numero_de(corte, "recargas_comision"), 5.0);
}

TEST_F(MostradorUi, PagoDeServicioConReferenciaOpcionalYFiltro)
{
    db->abrir_turno("beto", 100.0);
    const qint64 luz = db->agregar_tipo_pago_servicio("Luz", 10.0);
    db->agregar_tipo_pago_servicio("Agua", 8.0);
    // Recorded straight in the store by another user before the tab exists, so the history has a
    // row that the form did not make.
    db->registrar_pago_servicio(luz, "", 300.0, 10.0, "ana");
    auto t = std::make_unique<TabPagosServicios>(*db, [] { return QStringLiteral("beto"); });
    EXPECT_EQ(t->lista_filtro()->itemText(0), "Todas");
    // "Agua" was added after "Luz" and still comes first, so the list does not follow the order of
    // creation.
    EXPECT_EQ(t->lista_tipos()->currentText(), "Agua");
    t->campo_monto()->poner_valor(150);
    VigilanteDeModales v;
    v.al_abrirse("Confirmar pago", [](QWidget *w) { VigilanteDeModales::pulsar(w, "Sí"); });
    // No reference has been typed, and the first box is still the confirmation and not a refusal.
    t->registrar();
    EXPECT_EQ(v.titulos(), (QStringList{"Confirmar pago", "Registrado"}));
    EXPECT_EQ(t->modelo_historial()->rowCount(), 2);
    // Of the two payments, the new one is for "Agua"; filtering by "Luz" leaves the one recorded
    // at the start.
    t->lista_filtro()->setCurrentIndex(t->lista_filtro()->findText("Luz"));
    EXPECT_EQ(t->modelo_historial()->rowCount(), 1);
}

TEST_F(MostradorUi, ElDialogoDeTiposAgregaEditaYElimina)
{
    auto t = recargas();
    // Declared after t, its parent, so it is destroyed first. The other way round the parent would
    // delete it as a child and the unique_ptr would delete it again.
    std::unique_ptr<DialogoTipos> d;
    {
        // A plain pointer for the lambdas to copy, since a unique_ptr cannot be copied into them.
        // The dialog reaches the store through these functions alone, which is how it can serve
        // any kind of type.
        Database *base = db.get();
        d = std::make_unique<DialogoTipos>(
            t.get(), "Compañías de recarga", "📱", "compañía",
            [base] { return base->listar_tipos_recarga(); },
            [base](const QString &n, double c) { base->agregar_tipo_recarga(n, c); },
            [base](qint64 id, const QString &n, double c) { base->editar_tipo_recarga(id, n, c); },
            [base](qint64 id, const QString &u) { base->eliminar_tipo_recarga(id, u); },
            [] { return QStringLiteral("beto"); });
    }
    comprobar_que_cabe(d.get());
    VigilanteDeModales v;
    boton(d.get(), "Editar")->click();
    EXPECT_EQ(v.texto_de("Aviso"), "Elige un compañía de la lista primero.");
    // Runs while the click on "+ Agregar" is still waiting for the form. The name is typed with
    // blanks around it and must be stored as "Movistar".
    v.al_abrirse("Agregar compañía", [](QWidget *w) {
        auto *f = qobject_cast<FormularioTipo *>(w);
        f->nombre->setText("  Movistar ");
        f->comision->poner_valor(3);
        VigilanteDeModales::pulsar(w, "Guardar");
    });
    boton(d.get(), "+ Agregar")->click();
    EXPECT_TRUE(d->hubo_cambios);
    const Filas tipos = db->listar_tipos_recarga();
    ASSERT_EQ(tipos.size(), 1);
    EXPECT_EQ(tipos[0].texto("nombre"), "Movistar");
    // "Eliminar" acts on the selected row; with none selected, "Editar" above got only the notice.
    d->tabla()->selectRow(0);
    v.al_abrirse("Confirmar", [](QWidget *w) { VigilanteDeModales::pulsar(w, "Sí"); });
    boton(d.get(), "Eliminar")->click();
    EXPECT_TRUE(db->listar_tipos_recarga().isEmpty());
    // The user given by the dialog's last lambda has to travel through the delete function into
    // the audit row.
    EXPECT_EQ(db->conn->escalar("SELECT empleado_usuario FROM auditoria WHERE accion = "
                                "'ELIMINAR_TIPO_RECARGA'").toString(), "beto");
}

TEST_F(MostradorUi, FormularioSinNombreNoSeCierra)
{
    FormularioTipo f(nullptr, "tipo de servicio");
    EXPECT_EQ(f.windowTitle(), "Agregar tipo de servicio");
    comprobar_que_cabe(&f);
    // The fit check hides what it looked at; the form is open again as its caller would have it.
    f.show();
    VigilanteDeModales v;
    // Naming the form with an empty action keeps the watcher from answering it as one more box,
    // which would close it and spoil the last check.
    v.al_abrirse("Agregar tipo de servicio", [](QWidget *) {}); // the form itself stays open
    // Blanks alone count as no name.
    f.nombre->setText("   ");
    boton(&f, "Guardar")->click();
    EXPECT_EQ(v.texto_de("Falta un dato"), "El nombre es obligatorio.");
    EXPECT_TRUE(f.isVisible());
}

TEST_F(MostradorUi, ExportarAbreLaVistaPreviaConSuNombre)
{
    db->abrir_turno("beto", 100.0);
    const qint64 telcel = db->agregar_tipo_recarga("Telcel", 5.0);
    // Gives the history a row to export before the tab is built.
    db->registrar_recarga(telcel, "5512345678", 100.0, 5.0, "beto");
    auto t = recargas();
    VigilanteDeModales v;
    t->exportar();
    // The preview is the one box opened: no notice comes before it or after it.
    EXPECT_EQ(v.titulos(), QStringList{"Vista previa del reporte"});
}
