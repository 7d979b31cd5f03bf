// Every window and dialog of the program, opened on the two screens of the shop's counters: each
// must lie inside the screen with its buttons whole and its labels uncut. A new dialog joins the
// table below.
#include "qt_ui/comun/cabe_en_pantalla.h"
#include "qt_ui/comun/comun_ventana.h"
#include "qt_ui/comun/guion_de_modales.h"

#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/shell/avisos_qt.h"
#include "qt_ui/shell/configuracion_qt.h"
#include "qt_ui/shell/dialogo_apariencia_qt.h"
#include "qt_ui/shell/dialogo_borrar_historial_qt.h"
#include "qt_ui/shell/dialogo_color_sistema_qt.h"
#include "qt_ui/shell/dialogo_depurar_qt.h"
#include "qt_ui/shell/dialogo_info_negocio_qt.h"
#include "qt_ui/shell/dialogo_permisos_cajero_qt.h"
#include "qt_ui/shell/login_qt.h"
#include "qt_ui/shell/primer_arranque_qt.h"
#include "qt_ui/shell/sistema_qt.h"

#include "qt_ui/kit/marco_dialogo_qt.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <functional>
#include <memory>

namespace {

using Fabrica = std::function<QWidget *(Database &db, VentanaPrincipal &principal)>;

// One row of the table. The name reaches the failure messages through SCOPED_TRACE and the list of
// header heights, where it is read as Latin-1, so keep it within that set.
struct VentanaDeLaTabla
{
    const char *nombre;
    // Returns a widget made with new; whoever calls it must delete it, even when the widget also
    // has the main window as its parent.
    Fabrica hacer;
};

// Building the list opens nothing: each window is constructed only when its row's function is
// called. Rows that ignore the database or the main window leave that parameter unnamed, so one
// signature serves them all.
QList<VentanaDeLaTabla> ventanas_del_programa()
{
    return {
        {"login", [](Database &db, VentanaPrincipal &) { return new VentanaLogin(db); }},
        {"welcome", [](Database &, VentanaPrincipal &) { return new DialogoBienvenida(); }},
        {"first administrator",
         [](Database &db, VentanaPrincipal &) { return new DialogoPrimerAdmin(db); }},
        {"alerts",
         [](Database &db, VentanaPrincipal &v) { return new DialogoAlertas(&v, db); }},
        {"notes", [](Database &db, VentanaPrincipal &v) { return new DialogoNotas(&v, db); }},
        {"promotions",
         [](Database &db, VentanaPrincipal &v) { return new DialogoPromociones(&v, db); }},
        {"open shift", [](Database &, VentanaPrincipal &v) { return new DialogoTurnoAbierto(&v); }},
        {"appearance",
         [](Database &db, VentanaPrincipal &v) { return new DialogoApariencia(&v, db); }},
        {"erase history",
         [](Database &db, VentanaPrincipal &v) { return new DialogoBorrarHistorial(&v, db); }},
        {"system colour",
         [](Database &db, VentanaPrincipal &v) { return new DialogoColorSistema(&v, db); }},
        {"clean up", [](Database &db, VentanaPrincipal &v) { return new DialogoDepurar(&v, db); }},
        {"business data",
         [](Database &db, VentanaPrincipal &v) { return new DialogoInfoNegocio(&v, db); }},
        {"cashier permissions",
         [](Database &db, VentanaPrincipal &v) { return new DialogoPermisosCajero(&v, db); }},
        {"shortcuts",
         [](Database &db, VentanaPrincipal &v) {
             // The shortcut destinations are worked out from the main window, so this row needs
             // one already built when it runs.
             return new DialogoAtajos(&v, db, configuracion_qt::destinos_de_atajos(v));
         }},
    };
}

class VentanasEnPantalla : public ConVentanaPrincipal,
                           public ::testing::WithParamInterface<PantallaYTema>
{
};

} // namespace

TEST_P(VentanasEnPantalla, LaVentanaPrincipalYSusDialogosCaben)
{
    const auto [pantalla, oscuro] = GetParam();
    con_todo();
    // Named so that it lives until the test ends, and made before the main window so that the
    // window is created with it already in place.
    ConPantalla con(pantalla);
    VentanaPrincipal *principal = maximizada(ventana(admin, oscuro));
    // Whose session it is reads whole on both screens, with every button of the top bar whole
    // and no scroll bar under it.
    EXPECT_TRUE(cabe_en_pantalla(principal, pantalla, {principal->etiqueta_empleado}));
    // Found by object name, so renaming the scroll area gives null here and the assertion below
    // stops the test before the pointer is used.
    const auto *marco_barra =
        principal->findChild<QScrollArea *>(QStringLiteral("marco_barra_superior"));
    ASSERT_TRUE(marco_barra);
    // The bar's maximum is the width that does not fit: content needing 1100 px in a 1024 px
    // viewport would give 76, and content that fits gives 0.
    EXPECT_EQ(marco_barra->horizontalScrollBar()->maximum(), 0)
        << marco_barra->widget()->sizeHint().width() << " px in "
        << marco_barra->viewport()->width();
    // A button shortened to its icon keeps its whole text in its tooltip.
    for (const QPushButton *b : {principal->btn_alertas, principal->btn_cuentas,
                                 principal->btn_notas, principal->btn_promociones}) {
        // Only the text up to the first space is compared, so "A 3" asks for a tooltip starting
        // with "A" and whatever follows may differ.
        EXPECT_TRUE(b->toolTip().startsWith(b->text().section(QLatin1Char(' '), 0, 0)))
            << b->text().toStdString() << " / " << b->toolTip().toStdString();
        // An empty text would pass the check above, since every string starts with the empty one.
        // Requiring at least four characters also rejects a tooltip holding little more than an
        // icon.
        EXPECT_GT(b->toolTip().size(), 3) << b->text().toStdString();
    }

    // Header height to the names of the windows showing it, gathered over the whole loop. Windows
    // without a header add nothing, yet at least one must have it: an empty map fails the size
    // check as well.
    QMap<int, QStringList> alturas_de_encabezado;
    for (const VentanaDeLaTabla &v : ventanas_del_programa()) {
        SCOPED_TRACE(v.nombre);
        // Deleted at the end of each turn, so one window is gone before the next is made. A child
        // deleted this way leaves its parent's list, so the main window does not delete it again.
        std::unique_ptr<QWidget> w(v.hacer(*db, *principal));
        EXPECT_TRUE(cabe_en_pantalla(w.get(), pantalla));
        for (const EncabezadoDeDialogo *e : w->findChildren<EncabezadoDeDialogo *>())
            alturas_de_encabezado[e->height()] << QString::fromLatin1(v.nombre);
    }
    // One header height for every dialog, however much room each one has.
    EXPECT_EQ(alturas_de_encabezado.size(), 1) << [&] {
        // Runs only when the check fails, because the streamed part of an expectation is not
        // evaluated otherwise. It prints one line per height, smallest first.
        QString t;
        for (auto it = alturas_de_encabezado.begin(); it != alturas_de_encabezado.end(); ++it)
            t += QStringLiteral("%1 px: %2\n").arg(it.key()).arg(it.value().join(", "));
        return t.toStdString();
    }();
}

// The dialogs here are locals with the main window as parent, so they must be destroyed before it;
// leaving the test body does that.
TEST_F(ConVentanaPrincipal, LasFormasSeLeenComoSeDibujaron)
{
    ConPantalla con(MOSTRADOR);
    VentanaPrincipal *principal = maximizada(ventana(admin, false));

    // The first administrator's fields have room beside their long labels.
    DialogoPrimerAdmin admin_nuevo(*db);
    ASSERT_TRUE(cabe_en_pantalla(&admin_nuevo, MOSTRADOR));
    EXPECT_GE(admin_nuevo.campo_password->width(), 240);

    // The open-shift question: two columns of the same width.
    DialogoTurnoAbierto turno(principal);
    ASSERT_TRUE(cabe_en_pantalla(&turno, MOSTRADOR));
    const QList<QPushButton *> botones = turno.findChildren<QPushButton *>();
    // The search covers nested children too, so a fifth push button anywhere in the dialog fails
    // here. It also guarantees that first() below has an element.
    ASSERT_EQ(botones.size(), 4);
    for (QPushButton *b : botones)
        EXPECT_EQ(b->width(), botones.first()->width()) << b->text().toStdString();

    // The keys of the right column keep clear of the list to their left.
    DialogoAtajos atajos(principal, *db, configuracion_qt::destinos_de_atajos(*principal));
    ASSERT_TRUE(cabe_en_pantalla(&atajos, MOSTRADOR));
    for (int tecla = 2; tecla <= 12; tecla += 2) {
        // Cleared for each key, so a missing label is not hidden by the previous one. The whole
        // text must match: "F1" would not be taken for "F12".
        QLabel *etiqueta = nullptr;
        for (QLabel *l : atajos.findChildren<QLabel *>())
            if (l->text() == QStringLiteral("F%1").arg(tecla))
                etiqueta = l;
        ASSERT_TRUE(etiqueta);
        // The list belongs to the key before: F2 is measured against list 1, F12 against list 11.
        // QRect::right() is the last pixel inside, so a list at 100 with width 200 ends at 299,
        // and text starting at 315 just passes.
        const int fin_de_la_lista = atajos.lista_de(tecla - 1)->geometry().right();
        // The text begins after the label's own left margin, so that margin counts towards the
        // gap.
        const int texto = etiqueta->geometry().left() + etiqueta->contentsMargins().left();
        EXPECT_GE(texto - fin_de_la_lista, 16) << tecla;
    }

    // The tax regimes read whole in the open list.
    DialogoInfoNegocio negocio(principal, *db);
    ASSERT_TRUE(cabe_en_pantalla(&negocio, MOSTRADOR));
    const QString resico = QStringLiteral("Régimen Simplificado de Confianza (RESICO)");
    // Position of the first entry naming RESICO, or -1 when there is none, which the assertion
    // below turns into a stop before the index is used.
    const int i = [&] {
        for (int k = 0; k < negocio.regimen->count(); ++k)
            if (negocio.regimen->itemText(k).contains(QStringLiteral("RESICO")))
                return k;
        return -1;
    }();
    ASSERT_GE(i, 0);
    EXPECT_TRUE(negocio.regimen->itemText(i).contains(resico)) << negocio.regimen->itemText(i).toStdString();
    negocio.regimen->showPopup();
    // Lets the popup's pending layout and show events run before its width is measured.
    QApplication::processEvents();
    QAbstractItemView *vista = negocio.regimen->view();
    // The viewport leaves out the frame and any scroll bar, so this is the room the text really
    // has.
    EXPECT_GE(vista->viewport()->width(),
              vista->fontMetrics().horizontalAdvance(negocio.regimen->itemText(i)));
    negocio.regimen->hidePopup();
}

TEST_P(VentanasEnPantalla, UnaPreguntaCabe)
{
    const auto [pantalla, oscuro] = GetParam();
    ConPantalla con(pantalla);
    VentanaPrincipal *principal = maximizada(ventana(admin, oscuro));
    ::testing::AssertionResult cabe = ::testing::AssertionFailure() << "never shown";
    // Set up before the question because askyesno does not return until it is answered. The step
    // runs while the dialog is open and keeps the result in the outer variable, which stays a
    // failure if no dialog appears.
    GuionDeModales guion({[&](QWidget *w) {
        cabe = cabe_en_pantalla(w, pantalla);
        // Answers no so that askyesno can return; its result is ignored because only the layout
        // matters here.
        GuionDeModales::no()(w);
    }});
    askyesno(QStringLiteral("Confirmar importación"),
             QStringLiteral("Se va a reemplazar TODA la información del sistema por la del "
                            "archivo elegido.\n\nLo que haya ahora se pierde. ¿Continuar?"),
             principal);
    EXPECT_TRUE(cabe);
}

// Runs both parameterised tests once for each combination of screen and theme. The prefix is left
// empty, so test names begin with the fixture's name.
INSTANTIATE_TEST_SUITE_P(, VentanasEnPantalla, pantallas_y_temas(), nombre_de_pantalla_y_tema);
