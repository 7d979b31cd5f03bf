/*
 * Covers the settings dialogs for shop details, cashier permissions and system colour, plus a
 * layout check on long texts. The tests put configuration or employees in the store, build the
 * dialog so that it loads them, act on its widgets and read the store back. Saving is the point
 * where values reach the store: before it, or when it is refused, the stored values must stay as
 * they were. Modals are answered by a script created before the click that opens them.
 */
#include "qt_ui/comun/guion_de_modales.h"
#include "qt_ui/comun/tienda_ui.h"

#include "qt_ui/shell/dialogo_borrar_historial_qt.h"
#include "qt_ui/shell/dialogo_color_sistema_qt.h"
#include "qt_ui/shell/dialogo_info_negocio_qt.h"
#include "qt_ui/shell/dialogo_permisos_cajero_qt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

std::string s(const QString &t)
{
    return t.toStdString();
}

// Row and column of a widget in the grid it sits in.
std::pair<int, int> lugar(QWidget *w)
{
    // Takes the first grid found under the widget's parent, so it suits windows where that grid is
    // the one holding the widget.
    auto *rejilla = qobject_cast<QGridLayout *>(w->parentWidget()->findChild<QGridLayout *>());
    if (!rejilla)
        return {-1, -1};
    // The index is -1 when the widget is not in the grid. Row and column then stay at -1, and the
    // comparison fails with a readable pair instead of crashing.
    const int i = rejilla->indexOf(w);
    int fila = -1, columna = -1, rs = 0, cs = 0;
    if (i >= 0)
        rejilla->getItemPosition(i, &fila, &columna, &rs, &cs);
    return {fila, columna};
}

// Name that the permission and erase dialogs receive as the current user.
EmpleadoGetter admin = [] { return QStringLiteral("admin"); };

} // namespace

TEST_F(ConTiendaUi, DatosDelNegocioComoSeGuardaron)
{
    // Stored before the dialog is built, because the fields are expected to be filled as soon as
    // it exists.
    db->set_config("nombre_quelmora", "Papelería Azul");
    db->set_config("telefono_quelmora", "5512345678");
    db->set_config("regimen_fiscal_quelmora", "626");
    DialogoInfoNegocio d(nullptr, *db);
    EXPECT_EQ(s(d.windowTitle()), "Información de la tienda");
    EXPECT_GE(d.minimumWidth(), 760);
    // Guards the fixed indexes used below: 0 is the name and 5 the phone.
    ASSERT_EQ(d.campos.size(), 9);
    EXPECT_EQ(s(d.campos[0]->text()), "Papelería Azul");
    EXPECT_EQ(s(d.campos[5]->text()), "5512345678");
    EXPECT_EQ(s(d.regimen->currentData().toString()), "626");
    EXPECT_EQ(s(d.regimen->currentText()), "626 - Régimen Simplificado de Confianza (RESICO)");
    // Nine regimes plus the empty item at position 0.
    EXPECT_EQ(d.regimen->count(), 10);
    EXPECT_TRUE(d.regimen->itemText(0).isEmpty());
    EXPECT_EQ(d.focusWidget(), d.campos[0]);
    // Two fields per pair of rows, each under its caption; the ninth alone on the left.
    for (int n = 0; n < 9; ++n)
        EXPECT_EQ(lugar(d.campos[n]), std::make_pair(2 * (n / 2) + 1, n % 2)) << n;
    // The ninth field, n = 8, falls on row 9, column 0. The regime takes the next pair, with row
    // 10 for the caption and row 11 for the list.
    EXPECT_EQ(lugar(d.regimen), std::make_pair(11, 0));

    // A regime code missing from the catalogue opens on the empty item and is saved empty.
    db->set_config("regimen_fiscal_quelmora", "999");
    // The name stored above is still there, so the mandatory name does not stop this save.
    DialogoInfoNegocio otro(nullptr, *db);
    EXPECT_EQ(otro.regimen->currentIndex(), 0);
    otro.boton_guardar->click();
    EXPECT_TRUE(otro.guardado);
    EXPECT_EQ(s(db->get_config("regimen_fiscal_quelmora", "x")), "");
}

TEST_F(ConTiendaUi, DatosDelNegocioLimitesYNombreObligatorio)
{
    DialogoInfoNegocio d(nullptr, *db);
    // Sent as key presses so the limit acts as it does for a user: of 14 digits the phone keeps
    // the first 10, and of 7 the postcode keeps the first 5.
    QTest::keyClicks(d.campos[5], "55123456789999");
    EXPECT_EQ(s(d.campos[5]->text()), "5512345678");
    QTest::keyClicks(d.campos[7], "0640099");
    EXPECT_EQ(s(d.campos[7]->text()), "06400");

    // Spaces alone count as no name, so the check has to look at the trimmed text.
    d.campos[0]->setText("    ");
    d.campos[1]->setText("Razón S.A.");
    GuionDeModales guion({GuionDeModales::aceptar()});
    d.boton_guardar->click();
    ASSERT_EQ(guion.vistos().size(), 1);
    EXPECT_EQ(s(guion.vistos()[0].titulo), "Falta un dato");
    EXPECT_EQ(s(guion.vistos()[0].texto), "El nombre de la tienda es obligatorio.");
    EXPECT_FALSE(d.guardado);
    // The default comes back because the key was never written: a refused save must not store the
    // other fields either.
    EXPECT_EQ(s(db->get_config("razon_social_quelmora", "nada")), "nada");

    // In the order of the fields and of CAMPOS_NEGOCIO. Several carry outer spaces to show that
    // saving trims them, while the phone and the postcode are already at their limits.
    const char *valores[] = {"  Papelería Azul ", "Razón S.A.", " Centro",
                             "Av. Juárez 10 ",    "CDMX",       "5512345678",
                             " XAXX010101000",    "06400",      "tienda@gmail.com "};
    for (int n = 0; n < 9; ++n)
        d.campos[n]->setText(QString::fromUtf8(valores[n]));
    // Found by the code kept as item data, so the test does not depend on the position in the
    // list.
    d.regimen->setCurrentIndex(d.regimen->findData("612"));
    d.boton_guardar->click();
    EXPECT_TRUE(d.guardado);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    for (int n = 0; n < 9; ++n)
        EXPECT_EQ(s(db->get_config(QString::fromLatin1(CAMPOS_NEGOCIO[n].clave))),
                  s(QString::fromUtf8(valores[n]).trimmed()));
    EXPECT_EQ(s(db->get_config("regimen_fiscal_quelmora")), "612");
}

TEST_F(ConTiendaUi, PermisosSinCajeros)
{
    // The only employee is an administrator, so there is nobody to give permissions to. The dialog
    // then has no list, no boxes and no save button, and those pointers are null.
    db->crear_empleado("admin", "secreta1", "Administradora", true);
    DialogoPermisosCajero d(nullptr, *db, admin);
    EXPECT_EQ(d.empleado, nullptr);
    EXPECT_TRUE(d.casillas.isEmpty());
    EXPECT_EQ(d.boton_guardar, nullptr);
    ASSERT_NE(d.boton_cerrar, nullptr);
    // The notice is not reached through a member here, so it is looked for by its text among the
    // labels.
    bool aviso = false;
    for (QLabel *l : d.findChildren<QLabel *>())
        aviso |= l->text() == "No hay empleados (no administradores) registrados todavía.";
    EXPECT_TRUE(aviso);
    d.boton_cerrar->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_FALSE(d.guardado);
}

TEST_F(ConTiendaUi, PermisosPorCajero)
{
    db->crear_empleado("admin", "secreta1", "Administradora", true);
    // Created in a different order from the one expected in the list, so creation order cannot
    // pass for sorting.
    const qint64 zoe = db->crear_empleado("zoe", "secreta1", "Zoe Ruiz");
    const qint64 ana = db->crear_empleado("ana", "secreta1", "ana López");
    const qint64 ido = db->crear_empleado("ido", "secreta1", "Ido Baja");
    // Of the three cashiers this one is made inactive, which leaves two in the list.
    db->editar_empleado(ido, "Ido Baja", false, false);
    // Starts from the permissions the store reports and changes two, so the other four keep their
    // defaults.
    Registro p = db->get_permisos_empleado(zoe);
    p["ver_reportes"] = true;
    p["eliminar_clientes"] = false;
    db->set_permisos_empleado(zoe, p, "admin");

    DialogoPermisosCajero d(nullptr, *db, admin);
    ASSERT_NE(d.empleado, nullptr);
    // Active cashiers only, by full name without regard to case.
    ASSERT_EQ(d.empleado->count(), 2);
    EXPECT_EQ(s(d.empleado->itemText(0)), "ana López");
    EXPECT_EQ(d.empleado->itemData(0).toLongLong(), ana);
    EXPECT_EQ(s(d.empleado->itemText(1)), "Zoe Ruiz");
    ASSERT_EQ(d.casillas.size(), 6);
    for (int i = 0; i < 6; ++i) {
        // Boxes follow the order of the labels, two per row: i = 5 lands on row 2, column 1. The
        // positional checks below rely on it.
        EXPECT_EQ(s(d.casillas[i]->text()), s(PERMISOS_CAJERO_ETIQUETAS()[i].second));
        EXPECT_EQ(lugar(d.casillas[i]), std::make_pair(i / 2, i % 2));
    }
    // Reads the boxes anew at each call, so it can be used before and after changing the cashier.
    auto marcadas = [&] {
        QList<bool> r;
        for (QCheckBox *c : d.casillas)
            r << c->isChecked();
        return r;
    };
    // A cashier never set up has the defaults; choosing another reloads the boxes.
    EXPECT_EQ(marcadas(), QList<bool>({false, false, false, false, true, true}));
    d.empleado->setCurrentIndex(1);
    // Differs from the defaults in two places: ver_reportes, at position 3, is on and
    // eliminar_clientes, at position 5, is off.
    EXPECT_EQ(marcadas(), QList<bool>({false, false, false, true, true, false}));

    // Position 0 is agregar_producto and position 4 gestionar_promociones. The two permissions set
    // earlier are not touched here and must survive the save.
    d.casillas[0]->setChecked(true);
    d.casillas[4]->setChecked(false);
    d.boton_guardar->click();
    EXPECT_TRUE(d.guardado);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    const Registro guardado = db->get_permisos_empleado(zoe);
    EXPECT_TRUE(guardado["agregar_producto"].get<bool>());
    EXPECT_FALSE(guardado["gestionar_promociones"].get<bool>());
    EXPECT_TRUE(guardado["ver_reportes"].get<bool>());
    EXPECT_FALSE(guardado["eliminar_clientes"].get<bool>());
    const Fila fila = db->listar_auditoria().first();
    EXPECT_EQ(s(fila.texto("accion")), "EDITAR_PERMISOS");
    EXPECT_EQ(s(fila.texto("empleado_usuario")), "admin");
    // The other cashier was not touched.
    EXPECT_TRUE(db->get_permisos_empleado(ana)["gestionar_promociones"].get<bool>());
}

TEST_F(ConTiendaUi, PermisosDeUnEmpleadoQueYaNoExiste)
{
    db->crear_empleado("admin", "secreta1", "Administradora", true);
    const qint64 beto = db->crear_empleado("beto", "secreta1", "Beto");
    DialogoPermisosCajero d(nullptr, *db, admin);
    // Deleted behind the dialog's back, after its list was loaded, so it still offers an employee
    // the store no longer has.
    db->conn->ejecutar("DELETE FROM empleados WHERE id = ?", {beto});
    db->conn->commit();
    // Counted after the deletion, so the final comparison shows that the failed save left no audit
    // row.
    const qint64 auditoria = db->contar_auditoria();
    GuionDeModales guion({GuionDeModales::aceptar()});
    d.boton_guardar->click();
    ASSERT_EQ(guion.vistos().size(), 1);
    EXPECT_EQ(s(guion.vistos()[0].titulo), "No se pudo guardar");
    EXPECT_EQ(s(guion.vistos()[0].texto), "Ese empleado no existe.");
    EXPECT_FALSE(d.guardado);
    EXPECT_EQ(db->contar_auditoria(), auditoria);
}

TEST_F(ConTiendaUi, ColorDelSistema)
{
    DialogoColorSistema d(nullptr, *db);
    // Colour in use while none has been configured.
    EXPECT_EQ(s(d.color()), "#1565c0");
    EXPECT_EQ(s(d.muestra->text()), "  #1565c0");
    {
        GuionDeModales cancelado({GuionDeModales::cancelar()});
        d.boton_elegir->click();
        EXPECT_EQ(s(cancelado.vistos().first().titulo), "Color del sistema");
    }
    EXPECT_EQ(s(d.color()), "#1565c0");
    // Choosing a colour changes the sample only. The palette and the configuration follow when the
    // save button is pressed.
    GuionDeModales guion({GuionDeModales::color(QColor("#00897b"))});
    d.boton_elegir->click();
    EXPECT_EQ(s(d.muestra->text()), "  #00897b");
    EXPECT_EQ(s(PRIMARIO()), "#1565c0"); // nothing applied before saving
    d.boton_guardar->click();
    EXPECT_TRUE(d.guardado);
    EXPECT_EQ(s(db->get_config("color_sistema")), "#00897b");
    EXPECT_EQ(s(PRIMARIO()), "#00897b");

    // A fresh dialog shows that the colour is read back from what was saved.
    DialogoColorSistema otra(nullptr, *db);
    EXPECT_EQ(s(otra.color()), "#00897b");
}

TEST_F(ConTiendaUi, LosTextosLargosNoSeAprietan)
{
    con_tienda();
    DialogoColorSistema color(nullptr, *db);
    DialogoPermisosCajero permisos(nullptr, *db, admin);
    DialogoBorrarHistorial borrar(nullptr, *db, admin, sub("respaldos"));
    // The element type is spelled out because the three pointers are of different classes and the
    // list could not deduce a common one.
    for (QDialog *d : std::initializer_list<QDialog *>{&color, &permisos, &borrar}) {
        SCOPED_TRACE(s(d->windowTitle()));
        d->show();
        // Label sizes are final only once the window has been laid out and shown, so measuring
        // earlier would compare provisional heights.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
        int envueltas = 0;
        for (QLabel *l : d->findChildren<QLabel *>()) {
            if (!l->wordWrap() || l->text().isEmpty())
                continue;
            ++envueltas;
            // The height the text needs at the width the label really got. A smaller height would
            // cut off lines.
            EXPECT_GE(l->height(), l->heightForWidth(l->width())) << s(l->text());
        }
        // Without this, a dialog with no wrapped labels would pass without anything having been
        // measured.
        EXPECT_GT(envueltas, 0);
        d->close();
    }
}
