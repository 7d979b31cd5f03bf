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

#include <functional>
#include <memory>

namespace {

using Fabrica = std::function<QWidget *(Database &db, VentanaPrincipal &principal)>;

struct VentanaDeLaTabla
{
    const char *nombre;
    Fabrica hacer;
};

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
             return new DialogoAtajos(&v, db, configuracion_qt::destinos_de_atajos(v));
         }},
    };
}

class VentanasEnPantalla : public ConVentanaPrincipal,
                           public ::testing::WithParamInterface<std::tuple<QSize, bool>>
{
protected:
    // A shop with history, notes, a cashier and an open shift: every dialog has its longest
    // texts to show.
    void con_todo()
    {
        db->cargar_bd_ejemplo();
        db->set_config(QStringLiteral("nombre_quelmora"),
                       QStringLiteral("Papelería y Mercería La Estrella del Centro"));
        abrir_turno();
    }
};

// The program shows its main window maximized; offscreen that would take the 800×600 screen, so
// it is put where the window manager would: the whole screen below the title bar.
VentanaPrincipal *maximizada(VentanaPrincipal *v)
{
    const QRect area = *area_disponible(v);
    v->setGeometry(area.adjusted(0, ALTO_DEL_MARCO, 0, 0));
    return v;
}

std::string nombre_del_caso(const ::testing::TestParamInfo<std::tuple<QSize, bool>> &info)
{
    const QSize s = std::get<0>(info.param);
    return std::to_string(s.width()) + "x" + std::to_string(s.height())
           + (std::get<1>(info.param) ? "_oscuro" : "_claro");
}

} // namespace

TEST_P(VentanasEnPantalla, LaVentanaPrincipalYSusDialogosCaben)
{
    const auto [pantalla, oscuro] = GetParam();
    con_todo();
    ConPantalla con(pantalla);
    VentanaPrincipal *principal = maximizada(ventana(admin, oscuro));
    EXPECT_TRUE(cabe_en_pantalla(principal, pantalla));
    // Whose session it is: the whole name on the counter's screen (the role may be cut), at
    // least the first name on the netbook's, where the bar scrolls anyway.
    const QString visto = principal->etiqueta_empleado->text();
    EXPECT_TRUE(visto.startsWith(pantalla == MOSTRADOR ? "Rosa Elena Marín" : "Rosa"))
        << visto.toStdString();

    for (const VentanaDeLaTabla &v : ventanas_del_programa()) {
        SCOPED_TRACE(v.nombre);
        std::unique_ptr<QWidget> w(v.hacer(*db, *principal));
        EXPECT_TRUE(cabe_en_pantalla(w.get(), pantalla));
    }
}

TEST_P(VentanasEnPantalla, UnaPreguntaCabe)
{
    const auto [pantalla, oscuro] = GetParam();
    ConPantalla con(pantalla);
    VentanaPrincipal *principal = maximizada(ventana(admin, oscuro));
    ::testing::AssertionResult cabe = ::testing::AssertionFailure() << "never shown";
    GuionDeModales guion({[&](QWidget *w) {
        cabe = cabe_en_pantalla(w, pantalla);
        GuionDeModales::no()(w);
    }});
    askyesno(QStringLiteral("Confirmar importación"),
             QStringLiteral("Se va a reemplazar TODA la información del sistema por la del "
                            "archivo elegido.\n\nLo que haya ahora se pierde. ¿Continuar?"),
             principal);
    EXPECT_TRUE(cabe);
}

INSTANTIATE_TEST_SUITE_P(, VentanasEnPantalla,
                         ::testing::Combine(::testing::Values(NETBOOK, MOSTRADOR),
                                            ::testing::Bool()),
                         nombre_del_caso);
