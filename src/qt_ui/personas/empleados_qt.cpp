/*
 * Shows the employee list and runs its actions: adding, editing, removing, and looking over those
 * already without access. The table and the window of inactive employees both read the full list
 * from the database and filter it in memory by the activo field. One form serves creation and
 * editing, told apart by whether it was given an employee, and the table is read again once that
 * form is accepted. Removal has two steps: the table asks the database for an ordinary removal,
 * and the inactive window asks for the permanent one. The name of whoever is working comes from a
 * getter called at the moment of each action, so it isn't fixed when a window opens.
 */
#include "qt_ui/personas/empleados_qt.h"

#include "database/database.h"
#include "nucleo/errores.h"
#include "nucleo/paleta.h"
#include "qt_ui/kit/a_salvo_qt.h"
#include "qt_ui/kit/celdas_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/pie_guardar_qt.h"
#include "qt_ui/kit/estilos_qt.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The single test of access for the list, its footer, its row colours and the inactive window, so
// they can't disagree about a row. Any value other than 0 counts as active.
bool es_activo(const Fila &f)
{
    return f.entero(QStringLiteral("activo")) != 0;
}

} // namespace

// ---- The list -------------------------------------------------------------------------

TabEmpleados::TabEmpleados(Database &db, std::function<QString()> empleado_getter, bool oscuro,
                           QWidget *parent)
    : PantallaTabla(db, std::move(empleado_getter), oscuro, parent)
{
}

QString TabEmpleados::titulo() const
{
    return QStringLiteral("👤  Empleados");
}

QString TabEmpleados::ayuda_busqueda() const
{
    return QStringLiteral("(usuario o nombre)");
}

QString TabEmpleados::usuario() const
{
    // Without a getter this gives an empty name, which then reaches both the own-user check in
    // eliminar and the database call.
    return empleado_getter ? empleado_getter() : QString();
}

QList<Columna> TabEmpleados::columnas()
{
    return {
        Columna{.etiqueta = QStringLiteral("Usuario"),
                .dibujar = campo_texto("usuario"),
                .ancho = 200,
                .ordenar = campo_en_minusculas("usuario")},
        Columna{.etiqueta = QStringLiteral("Nombre completo"),
                .dibujar = [](const Fila &f) -> QVariant {
                    const QString n = f.texto(QStringLiteral("nombre_completo"));
                    // The dash is only drawn. Sorting has its own key taken from the field itself,
                    // so changing this placeholder doesn't move rows.
                    return n.isEmpty() ? QStringLiteral("—") : n;
                },
                .ancho = 320,
                .ordenar = campo_en_minusculas("nombre_completo")},
        Columna{.etiqueta = QStringLiteral("Rol"),
                .dibujar = [](const Fila &f) -> QVariant {
                    return f.entero(QStringLiteral("es_admin")) ? QStringLiteral("Administrador")
                                                                : QStringLiteral("Cajero");
                },
                .ancho = 180,
                .ordenar = [](const Fila &f) -> QVariant { return f.entero(QStringLiteral("es_admin")) != 0; },
                .centrada = true},
        Columna{.etiqueta = QStringLiteral("Estado"),
                .dibujar = [](const Fila &f) -> QVariant {
                    return es_activo(f) ? QStringLiteral("Activo") : QStringLiteral("Inactivo");
                },
                .ancho = 140,
                .ordenar = [](const Fila &f) -> QVariant { return es_activo(f); },
                .centrada = true},
    };
}

Filas TabEmpleados::buscar(const QString &texto)
{
    // Both sides of the comparison are lowered, and the outer spaces of the search are dropped: "
    // ANA " becomes "ana" and finds "Mariana".
    const QString t = texto.trimmed().toLower();
    Filas r;
    // Every search reads the employees again, so refreshing also picks up changes just saved. An
    // empty search lets every row through, with or without access; the two fields are
    // alternatives, and a match in either is enough.
    for (const Fila &e : db.listar_empleados())
        if (t.isEmpty() || e.texto(QStringLiteral("usuario")).toLower().contains(t)
            || e.texto(QStringLiteral("nombre_completo")).toLower().contains(t))
            r << e;
    return r;
}

QString TabEmpleados::texto_pie(const Filas &filas)
{
    int activos = 0;
    for (const Fila &f : filas)
        activos += es_activo(f) ? 1 : 0;
    // Inactive rows are what remains after counting the active ones: 5 rows with 3 active read "3
    // con acceso, 2 dados de baja." The counts cover the rows received, so with a search they
    // describe the result and not the whole staff.
    return QStringLiteral("%1 con acceso, %2 dados de baja.").arg(activos).arg(filas.size() - activos);
}

QString TabEmpleados::fondo_fila(const Fila &fila) const
{
    // Active rows return an empty string and get no colour of their own here; only inactive ones
    // are tinted, in the shade for the dark or light theme.
    if (es_activo(fila))
        return QString();
    return oscuro ? QString(FONDO_INACTIVO_OSCURO) : QString(FONDO_INACTIVO);
}

void TabEmpleados::poner_botones(QHBoxLayout *barra_)
{
    // These pointers must be set before tras_preparar runs, because al_cambiar_seleccion uses the
    // edit and delete buttons without checking them for null.
    boton_agregar = boton(QStringLiteral("+ Agregar empleado"), QString(EXITO));
    boton_editar = boton(QStringLiteral("Editar"), QString(AZUL_SUAVE), PRIMARIO_OSCURO());
    boton_eliminar = boton(QStringLiteral("Eliminar"), QString(PELIGRO));
    boton_inactivos = boton(QStringLiteral("🗑 Inactivos"), QString(FONDO_ALT), QString(TEXTO_BOTON_NEUTRO));
    const QString no_se_guardo = QStringLiteral("No se pudo guardar");
    // Each action goes through a_salvo with a title for its own kind of failure. That matters for
    // adding, editing and opening the inactive window, which have no try block of their own.
    connect(boton_agregar, &QPushButton::clicked, this, a_salvo(this, no_se_guardo, [this] { agregar(); }));
    connect(boton_editar, &QPushButton::clicked, this, a_salvo(this, no_se_guardo, [this] { editar(); }));
    connect(boton_eliminar, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo eliminar"), [this] { eliminar(); }));
    connect(boton_inactivos, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("Empleados inactivos"), [this] { inactivos(); }));
    poner_botones_en_la_barra(barra_,
                              {boton_agregar, boton_editar, boton_eliminar, boton_inactivos},
                              pantalla_estrecha());
}

void TabEmpleados::tras_preparar()
{
    // The connection belongs to the table's current selection model. Qt creates another one when a
    // view is given a new model, so replacing the table's model later would require connecting
    // again.
    connect(tabla->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TabEmpleados::al_cambiar_seleccion);
    // No signal has arrived yet at this point, so the first state of the buttons is set by hand.
    al_cambiar_seleccion();
}

void TabEmpleados::al_cambiar_seleccion()
{
    // Editing and deleting need a chosen row, so both buttons follow the selection. The footer is
    // rewritten here too, from the rows now in the model.
    const bool hay = fila_elegida().has_value();
    boton_editar->setEnabled(hay);
    boton_eliminar->setEnabled(hay);
    pie->setText(texto_pie(modelo->filas));
}

void TabEmpleados::recargar()
{
    // The order matters: the buttons and footer must be worked out from the new rows. A Qt
    // selection cleared by a model reset emits no selectionChanged, so the signal alone could
    // leave the buttons enabled with nothing chosen.
    refrescar();
    al_cambiar_seleccion();
}

void TabEmpleados::al_doble_clic()
{
    editar();
}

void TabEmpleados::agregar()
{
    // Passing nullopt puts the form in creation mode. Cancelling leaves the table as it was, with
    // no new read.
    FormularioEmpleado f(this, db, std::nullopt, empleado_getter);
    if (f.exec() == QDialog::Accepted)
        recargar();
}

void TabEmpleados::editar()
{
    const auto elegido = fila_elegida();
    if (!elegido)
        return;
    FormularioEmpleado f(this, db, elegido, empleado_getter);
    if (f.exec() == QDialog::Accepted)
        recargar();
}

void TabEmpleados::eliminar()
{
    const auto elegido = fila_elegida();
    if (!elegido)
        return;
    const QString usuario_elegido = elegido->texto(QStringLiteral("usuario"));
    // Compared exactly, capitals included, and before asking for confirmation, so nobody is asked
    // about a removal that will be refused.
    if (usuario_elegido == usuario()) {
        showerror(QStringLiteral("No se puede"),
                  QStringLiteral("No puedes eliminar el usuario con el que estás trabajando."), this);
        return;
    }
    if (!askyesno(QStringLiteral("Confirmar"),
                  QStringLiteral("¿Eliminar a '%1'?\n\nSi ya trabajó, se da de baja en vez de "
                                 "borrarse: su nombre está en las ventas y los cortes.")
                      .arg(usuario_elegido),
                  this))
        return;
    try {
        db.eliminar_empleado(elegido->entero(QStringLiteral("id")), usuario());
    } catch (const ErrorValidacion &e) {
        // Unlike the general handler below, this one doesn't return: after the message the
        // selection is cleared and the list read again.
        showerror(QStringLiteral("No se pudo eliminar"), e.mensaje(), this);
    } catch (const std::exception &e) {
        // Nothing changed: the employee stays chosen for the next try.
        showerror(QStringLiteral("No se pudo eliminar"), texto_del_error(e), this);
        return;
    }
    tabla->clearSelection();
    recargar();
}

void TabEmpleados::inactivos()
{
    // The result of exec is ignored because removals in that window are written at once, however
    // it is closed; the table is therefore always read again.
    DialogoEmpleadosInactivos d(this, db, empleado_getter);
    d.exec();
    recargar();
}

// ---- The form -------------------------------------------------------------------------

FormularioEmpleado::FormularioEmpleado(QWidget *padre, Database &db, std::optional<Fila> empleado,
                                       std::function<QString()> empleado_getter)
    : DialogoConMarco(padre), db_(db), empleado_(std::move(empleado)),
      empleado_getter_(std::move(empleado_getter))
{
    // From here on the presence of empleado_ decides the mode. The parameter was moved into the
    // member, so the body must read the member.
    const QString titulo =
        empleado_ ? QStringLiteral("Editar empleado") : QStringLiteral("Agregar empleado");
    QVBoxLayout *cuerpo = armar_marco(QStringLiteral("👤"), titulo, 520);
    cuerpo->setContentsMargins(28, 20, 28, 24);
    cuerpo->setSpacing(4);
    // Adds a caption with its field below it and returns the field, so the order of the calls is
    // the order on screen. It captures local variables by reference and must not outlive the
    // constructor.
    const auto campo = [&](const QString &leyenda, const QString &valor, bool oculto) {
        cuerpo->addWidget(texto_con_rol(leyenda, QStringLiteral("etiqueta"), this, false));
        auto *l = new QLineEdit(valor, this);
        if (oculto)
            l->setEchoMode(QLineEdit::Password);
        cuerpo->addWidget(l);
        return l;
    };
    nombre = campo(QStringLiteral("Nombre completo *"),
                   empleado_ ? empleado_->texto(QStringLiteral("nombre_completo")) : QString(), false);
    usuario = campo(QStringLiteral("Usuario *"),
                    empleado_ ? empleado_->texto(QStringLiteral("usuario")) : QString(), false);
    // The user name is fixed once the employee exists; guardar doesn't even pass it to the
    // database when editing.
    usuario->setReadOnly(empleado_.has_value());
    contrasena = campo(empleado_ ? QStringLiteral("Contraseña nueva (déjala en blanco para no cambiarla)")
                                 : QStringLiteral("Contraseña *"),
                       QString(), true);
    repetida = campo(QStringLiteral("Repite la contraseña"), QString(), true);
    cuerpo->addSpacing(8);
    es_admin = new QCheckBox(QStringLiteral("Es administrador"), this);
    // A new employee starts without administrator rights but with access. In both lines the short
    // circuit keeps an empty optional from being read.
    es_admin->setChecked(empleado_ && empleado_->entero(QStringLiteral("es_admin")) != 0);
    activo = new QCheckBox(QStringLiteral("Tiene acceso al sistema"), this);
    activo->setChecked(!empleado_ || empleado_->entero(QStringLiteral("activo")) != 0);
    cuerpo->addWidget(es_admin);
    cuerpo->addWidget(activo);
    // Connected after the boxes get their starting values. Connected earlier, opening the form on
    // an existing administrator would set off the confirmation question.
    connect(es_admin, &QCheckBox::toggled, this, &FormularioEmpleado::al_marcar_admin);

    cuerpo->addSpacing(18);
    poner_pie_guardar(cuerpo, this, 36, [this] { guardar(); });
    nombre->setFocus();
}

void FormularioEmpleado::al_marcar_admin(bool marcado)
{
    // Only granting the role asks; taking it away needs no confirmation.
    if (!marcado)
        return;
    if (!askyesno(QStringLiteral("Confirmar administrador"),
                  QStringLiteral("Un administrador puede ver todos los reportes, cambiar precios, "
                                 "exportar la base y borrar historial.\n\n¿Seguro?"),
                  this)) {
        // Unchecking would emit toggled again and re-enter this method; the blocker keeps that
        // correction silent and is released at the end of the block.
        const QSignalBlocker bloqueo(es_admin);
        es_admin->setChecked(false);
    }
}

void FormularioEmpleado::guardar()
{
    // Names are trimmed, so one made only of spaces counts as missing. The password is taken
    // exactly as typed, spaces included.
    const QString n = nombre->text().trimmed();
    const QString u = usuario->text().trimmed();
    const QString clave = contrasena->text();
    if (n.isEmpty() || u.isEmpty()) {
        showerror(QStringLiteral("Falta un dato"), QStringLiteral("El nombre y el usuario son obligatorios."), this);
        return;
    }
    // Required only on creation. When editing, an empty password passes and reaches the database
    // call as the blank that the caption describes as no change.
    if (!empleado_ && clave.isEmpty()) {
        showerror(QStringLiteral("Falta un dato"), QStringLiteral("La contraseña es obligatoria."), this);
        return;
    }
    // Checked in both modes: when editing, filling in just one of the two password fields is
    // rejected.
    if (clave != repetida->text()) {
        showerror(QStringLiteral("Error"), QStringLiteral("Las contraseñas no coinciden."), this);
        return;
    }
    const QString quien = empleado_getter_ ? empleado_getter_() : QString();
    try {
        if (empleado_) {
            db_.editar_empleado(empleado_->entero(QStringLiteral("id")), n, es_admin->isChecked(),
                                activo->isChecked(), clave, quien);
        } else {
            db_.crear_empleado(u, clave, n, es_admin->isChecked(), activo->isChecked());
        }
    } catch (const ErrorValidacion &e) {
        showerror(QStringLiteral("Error de validación"), e.mensaje(), this);
        return;
    } catch (const ErrorBaseDatos &e) {
        // A repeated user name is recognised by the error's own flag or by the word UNIQUE in its
        // message, and gets a plain explanation; other database errors show their text.
        if (e.es_unicidad() || e.mensaje().contains(QStringLiteral("UNIQUE")))
            showerror(QStringLiteral("Error"), QStringLiteral("Ya existe un empleado con ese usuario."), this);
        else
            showerror(QStringLiteral("Error"), QStringLiteral("No se pudo guardar: %1").arg(texto_del_error(e)), this);
        return;
    } catch (const std::exception &e) {
        showerror(QStringLiteral("Error"), QStringLiteral("No se pudo guardar: %1").arg(texto_del_error(e)), this);
        return;
    }
    // Reached only when the database call threw nothing. Each failure above returns first, which
    // keeps the form open with what was typed.
    guardado = true;
    accept();
}

// ---- Inactive employees ---------------------------------------------------------------

DialogoEmpleadosInactivos::DialogoEmpleadosInactivos(QWidget *padre, Database &db,
                                                     std::function<QString()> empleado_getter)
    : DialogoDeBajas(
          padre, QStringLiteral("Empleados inactivos"),
          QStringLiteral("Dados de baja. Su usuario sigue apareciendo en las ventas y los cortes "
                         "que ya registraron —eso no se toca—, pero se les puede sacar del sistema."),
          {Columna{.etiqueta = QStringLiteral("Usuario"),
                 .dibujar = campo_texto("usuario"),
                 .ancho = 200, .ordenar = campo_en_minusculas("usuario")},
         Columna{.etiqueta = QStringLiteral("Nombre"),
                 .dibujar = campo_texto("nombre_completo"),
                 .ancho = 300, .ordenar = campo_en_minusculas("nombre_completo")},
         Columna{.etiqueta = QStringLiteral("Administrador"),
                 .dibujar = [](const Fila &f) -> QVariant {
                     return f.entero(QStringLiteral("es_admin")) ? QStringLiteral("Sí") : QStringLiteral("No");
                 },
                 .ancho = 140, .centrada = true}},
          QStringLiteral("Eliminar para siempre"), QString(PELIGRO),
          [this] { eliminar_para_siempre(); }),
      db_(db), empleado_getter_(std::move(empleado_getter))
{
    // The first load waits for this body because db_ is initialised after the base class, while
    // the model it fills comes from that base. The removal lambda given to the base only captures
    // this, so it must not be run during construction.
    refrescar();
}

void DialogoEmpleadosInactivos::refrescar()
{
    // Rows are gathered apart and handed over in one go, so the table is replaced on success and
    // on failure alike and never keeps rows from an earlier read.
    Filas filas;
    try {
        for (const Fila &e : db_.listar_empleados())
            if (!es_activo(e))
                filas << e;
    } catch (const std::exception &) {
        // By this window's rule a failure to read the inactive employees shows an empty table.
        filas.clear();
    }
    modelo->poner(filas);
}

void DialogoEmpleadosInactivos::eliminar_para_siempre()
{
    const auto fila = fila_elegida();
    if (!fila) {
        showinfo(QStringLiteral("Aviso"), QStringLiteral("Elige un empleado de la lista."), this);
        return;
    }
    // Both values go in a single arg call, which replaces the two marks in one pass. With chained
    // calls, a full name containing "%2" would have that text replaced by the user name.
    if (!askyesno(QStringLiteral("Eliminar permanentemente"),
                  QStringLiteral("¿Eliminar PARA SIEMPRE a '%1' (%2)?\n\nEsto no se puede deshacer. "
                                 "Su usuario va a seguir viéndose, como texto, en las ventas, la "
                                 "auditoría y los cortes de caja que ya registró —eso no se pierde—, "
                                 "pero el empleado como tal desaparece del sistema.")
                      .arg(fila->texto(QStringLiteral("nombre_completo")),
                           fila->texto(QStringLiteral("usuario"))),
                  this))
        return;
    try {
        db_.eliminar_empleado_permanente(fila->entero(QStringLiteral("id")),
                                         empleado_getter_ ? empleado_getter_() : QString());
    } catch (const ErrorValidacion &e) {
        // A refusal by validation goes on to refrescar, so the table is read again just as after a
        // successful removal.
        showerror(QStringLiteral("No se pudo eliminar"), e.mensaje(), this);
    } catch (const std::exception &e) {
        // Nothing changed: the employee stays chosen for the next try.
        showerror(QStringLiteral("No se pudo eliminar"), texto_del_error(e), this);
        return;
    }
    refrescar();
}
