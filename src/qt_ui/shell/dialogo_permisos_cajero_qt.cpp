/*
 * Edits the permission flags of one non-administrator employee at a time, shown as checkboxes. The
 * constructor reads the active employees and fills the combo with the non-administrators, each
 * item carrying the employee id as its data; cargar() ticks the boxes for the selected id and
 * guardar() writes all of them back for that id. Each checkbox keeps its permission key in the
 * dynamic property "permiso", which ties both methods to the same flag. Selecting another employee
 * reloads the boxes, so ticks not yet saved are dropped.
 */
#include "qt_ui/shell/dialogo_permisos_cajero_qt.h"

#include "qt_ui/kit/a_salvo_qt.h"
#include "database/database.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/iconos_qt.h"
#include "qt_ui/shell/mantenimiento_qt.h"
#include "qt_ui/kit/marco_dialogo_qt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// With no cashier to list, the constructor returns early and leaves empleado, boton_guardar and
// boton_cancelar null. cargar() and guardar() use those pointers unchecked, so they may only run
// when the combo was built.
DialogoPermisosCajero::DialogoPermisosCajero(QWidget *padre, Database &db,
                                             EmpleadoGetter empleado_getter)
    : DialogoConMarco(padre), db_(db), empleado_getter_(std::move(empleado_getter))
{
    QVBoxLayout *cuerpo = armar_marco(QStringLiteral("🔑"), QStringLiteral("Permisos de Cajero"), 620);
    cuerpo->setContentsMargins(28, 20, 28, 24);
    cuerpo->setSpacing(0);

    cuerpo->addWidget(texto_con_rol(
        QStringLiteral("Se otorgan por empleado, de forma independiente. Empleados, Auditoría y "
                       "Configuración del sistema siempre son exclusivos del administrador — no "
                       "se pueden delegar."),
        QStringLiteral("ayuda"), this));

    Filas cajeros;
    try {
        for (const Fila &e : db_.listar_empleados_activos()) {
            if (!e.entero(QStringLiteral("es_admin")))
                cajeros.append(e);
        }
    } catch (const std::exception &e) {
        // The box hangs from padre because this dialog is still under construction. Afterwards the
        // list is normally empty, so the user gets this box and then the notice with "Cerrar".
        showerror(QStringLiteral("Error"),
                  QStringLiteral("No se pudieron leer los empleados:\n%1")
                      .arg(texto_del_error(e)),
                  padre);
    }

    // Both branches put their buttons in this row; the leading stretch pushes them to the right.
    auto *pie = new QHBoxLayout();
    pie->addStretch();
    if (cajeros.isEmpty()) {
        cuerpo->addSpacing(12);
        cuerpo->addWidget(
            texto_con_rol(QStringLiteral("No hay empleados (no administradores) registrados "
                                         "todavía."),
                          QStringLiteral("ayuda"), this));
        cuerpo->addSpacing(18);
        boton_cerrar = boton_de_dialogo(QStringLiteral("Cerrar"), QString(FONDO_ALT),
                                        QString(TEXTO_BOTON_NEUTRO), 36, this);
        pie->addWidget(boton_cerrar);
        cuerpo->addLayout(pie);
        connect(boton_cerrar, &QPushButton::clicked, this, &QDialog::reject);
        return;
    }

    cuerpo->addSpacing(12);
    cuerpo->addWidget(texto_con_rol(QStringLiteral("Empleado:"), QStringLiteral("etiqueta"), this));
    empleado = new QComboBox(this);
    for (const Fila &e : cajeros)
        empleado->addItem(e.texto(QStringLiteral("nombre_completo")),
                          e[QStringLiteral("id")].toLongLong());
    cuerpo->addWidget(empleado);

    cuerpo->addSpacing(12);
    auto *grupo = new QGroupBox(QStringLiteral("Permisos"), this);
    auto *rejilla = new QGridLayout(grupo);
    int n = 0;
    // Fills two columns row by row: the fifth flag has n = 4 and lands in row 4 / 2 = 2, column 4
    // % 2 = 0. A flag added to the table gets its box here without other changes.
    for (const auto &[clave, etiqueta] : PERMISOS_CAJERO_ETIQUETAS()) {
        auto *casilla = new QCheckBox(etiqueta, grupo);
        casilla->setProperty("permiso", clave);
        rejilla->addWidget(casilla, n / 2, n % 2);
        casillas.append(casilla);
        ++n;
    }
    cuerpo->addWidget(grupo);

    cuerpo->addSpacing(18);
    boton_guardar = boton_de_dialogo(QStringLiteral("Guardar"), QString(EXITO),
                                     QStringLiteral("white"), 36, this);
    boton_cancelar = boton_de_dialogo(QStringLiteral("Cancelar"), QString(FONDO_ALT),
                                      QString(TEXTO_BOTON_NEUTRO), 36, this);
    pie->addWidget(boton_guardar);
    pie->addWidget(boton_cancelar);
    cuerpo->addLayout(pie);

    // Connected only after the combo is filled: the first addItem() moves the index from -1 to 0,
    // and an earlier connection would run cargar() before boton_guardar exists. The explicit call
    // at the end loads the first employee instead.
    connect(empleado, &QComboBox::currentIndexChanged, this,
            a_salvo(this, QStringLiteral("No se pudo leer los permisos"), [this] { cargar(); }));
    connect(boton_guardar, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo guardar"), [this] { guardar(); }));
    connect(boton_cancelar, &QPushButton::clicked, this, &QDialog::reject);
    cargar();
}

void DialogoPermisosCajero::cargar()
{
    // Starts as an empty object so that after a failed read no key is found and every box is
    // unticked, instead of keeping the previous employee's ticks.
    Registro permisos = Registro::object();
    bool leidos = true;
    try {
        permisos = db_.get_permisos_empleado(empleado->currentData().toLongLong());
    } catch (const std::exception &e) {
        leidos = false;
        showerror(QStringLiteral("Error"),
                  QStringLiteral("No se pudieron leer los permisos:\n%1")
                      .arg(texto_del_error(e)),
                  this);
    }
    // Unread permissions show unticked; saving them so would take every one away.
    boton_guardar->setEnabled(leidos);
    for (QCheckBox *c : std::as_const(casillas)) {
        const std::string clave = a_std(c->property("permiso").toString());
        // A key absent from the record counts as off, so an employee with nothing stored yet shows
        // all boxes clear.
        c->setChecked(permisos.contains(clave) && es_verdadero_json(permisos[clave]));
    }
}

void DialogoPermisosCajero::guardar()
{
    // Sends every flag, the unticked ones as false, so the record states the whole set and not
    // just what is granted.
    Registro permisos = Registro::object();
    for (QCheckBox *c : std::as_const(casillas))
        permisos[a_std(c->property("permiso").toString())] = c->isChecked();
    try {
        db_.set_permisos_empleado(empleado->currentData().toLongLong(), permisos,
                                  usuario_de(empleado_getter_));
    } catch (const ErrorValidacion &e) {
        // Both failure paths return with the dialog open and guardado still false, so the ticks
        // stay on screen for another try.
        showerror(QStringLiteral("No se pudo guardar"), e.mensaje(), this);
        return;
    } catch (const std::exception &e) {
        showerror(QStringLiteral("No se pudo guardar"),
                  QStringLiteral("No se pudieron guardar los permisos:\n%1")
                      .arg(texto_del_error(e)),
                  this);
        return;
    }
    // Set before accept(), so it is already true when the caller's exec() returns.
    guardado = true;
    accept();
}
