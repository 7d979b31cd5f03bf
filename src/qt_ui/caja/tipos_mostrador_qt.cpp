/*
 * Maintains a list of named types, each with a default commission, through functions supplied by
 * the caller, so the dialogs contain no storage code. DialogoTipos fills its table from listar_
 * and opens FormularioTipo to add or edit. The form checks its fields, calls the writing function
 * it was given and accepts only if that succeeds. After an accepted form or a completed deletion,
 * the list sets hubo_cambios and reads everything again.
 */
#include "qt_ui/caja/tipos_mostrador_qt.h"

#include "nucleo/numeros.h"
#include "nucleo/paleta.h"
#include "qt_ui/kit/a_salvo_qt.h"
#include "qt_ui/kit/campos_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/tablas_qt.h"
#include "reportes/reporte.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
QString capitalizada(const QString &t)
{
    // Lowers the rest as well as raising the first letter: "tipo de PAGO" becomes "Tipo de pago".
    return t.isEmpty() ? t : t.left(1).toUpper() + t.mid(1).toLower();
}
} // namespace

// An empty tipo means adding: the title starts with "Agregar", the name is blank and the
// commission is 0. Otherwise both fields start from the row.
FormularioTipo::FormularioTipo(QWidget *padre, const QString &singular, const std::optional<Fila> &tipo,
                               Escribir escribir, const QString &titulo_falla)
    : DialogoConMarco(padre), escribir_(std::move(escribir)), titulo_falla_(titulo_falla)
{
    const QString titulo = (tipo ? QStringLiteral("Editar ") : QStringLiteral("Agregar ")) + singular;
    QVBoxLayout *cuerpo = armar_marco(QStringLiteral("⚙"), titulo, 440);
    cuerpo->setContentsMargins(24, 18, 24, 20);
    cuerpo->addWidget(texto_con_rol(QStringLiteral("Nombre *"), QStringLiteral("etiqueta"), this));
    nombre = new QLineEdit(tipo ? tipo->texto(QStringLiteral("nombre")) : QString(), this);
    cuerpo->addWidget(nombre);
    cuerpo->addSpacing(10);
    cuerpo->addWidget(texto_con_rol(QStringLiteral("Comisión de siempre"), QStringLiteral("etiqueta"), this));
    comision = new CampoDinero(QStringLiteral("Comisión de siempre"), this);
    comision->poner_valor(tipo ? tipo->numero(QStringLiteral("comision_default")) : 0.0);
    cuerpo->addWidget(comision);
    cuerpo->addSpacing(16);
    auto *fila = new QHBoxLayout();
    fila->addStretch();
    QPushButton *guardar_b = boton_guardar = boton_de_dialogo(QStringLiteral("Guardar"), QString(EXITO),
                                                              QStringLiteral("white"), 34, this);
    QPushButton *cancelar = boton_de_dialogo(QStringLiteral("Cancelar"), QString(FONDO_ALT),
                                             QStringLiteral("black"), 34, this);
    connect(guardar_b, &QPushButton::clicked, this, &FormularioTipo::guardar);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    fila->addWidget(guardar_b);
    fila->addWidget(cancelar);
    cuerpo->addLayout(fila);
    nombre->setFocus();
}

void FormularioTipo::guardar()
{
    // A name made only of spaces counts as missing; the same trimming is applied to the text that
    // gets written.
    if (nombre->text().trimmed().isEmpty()) {
        showerror(QStringLiteral("Falta un dato"), QStringLiteral("El nombre es obligatorio."), this);
        return;
    }
    // No value means that the commission did not read; the form stays open with what was typed.
    const std::optional<double> de_comision = leer_o_avisar(*comision, this);
    if (!de_comision)
        return;
    // A failed write also keeps the form open, so the data can be corrected or tried again.
    // Without a writing function the form simply accepts.
    if (escribir_ && !intentar(this, titulo_falla_, [&] {
            escribir_(nombre->text().trimmed(), *de_comision);
        }))
        return;
    accept();
}

DialogoTipos::DialogoTipos(QWidget *padre, const QString &titulo, const QString &icono,
                           const QString &singular, Listar listar, Agregar agregar, Editar editar,
                           Eliminar eliminar, std::function<QString()> empleado_getter)
    : DialogoConMarco(padre)
    , singular_(singular)
    , listar_(std::move(listar))
    , agregar_(std::move(agregar))
    , editar_(std::move(editar))
    , eliminar_(std::move(eliminar))
    , empleado_getter_(std::move(empleado_getter))
{
    QVBoxLayout *cuerpo = armar_marco(icono, titulo, 620);
    cuerpo->setContentsMargins(24, 18, 24, 20);
    cuerpo->addWidget(texto_con_rol(QStringLiteral("La comisión que pongas aquí se propone sola al "
                                                   "registrar, y se puede cambiar en cada operación."),
                                    QStringLiteral("ayuda"), this));
    // Each column sorts by its own key, not by the text it shows. Names compare in lower case, and
    // commissions compare as numbers: as text, 100 would come before 20.
    modelo_ = new ModeloTabla(
        {{.etiqueta = capitalizada(singular),
          .dibujar = [](const Fila &f) { return QVariant(f.texto(QStringLiteral("nombre"))); },
          .ancho = 320,
          .ordenar = [](const Fila &f) { return QVariant(f.texto(QStringLiteral("nombre")).toLower()); }},
         {.etiqueta = QStringLiteral("Comisión"),
          .dibujar = [](const Fila &f) { return QVariant(reporte::_dinero(f.numero(QStringLiteral("comision_default")))); },
          .ancho = 160,
          .ordenar = [](const Fila &f) { return QVariant(f.numero(QStringLiteral("comision_default"))); },
          .centrada = true}},
        {}, {}, {}, this);
    // The table's callback and the "Editar" button lead to the same editar, so both share its
    // check for a missing selection.
    const TablaArmada t = armar_tabla(modelo_, [this] { this->editar(); }, {}, true, this);
    tabla_ = t.tabla;
    proxy_ = t.proxy;
    cuerpo->addWidget(tabla_, 1);
    auto *fila = new QHBoxLayout();
    QPushButton *mas = boton_de_dialogo(QStringLiteral("+ Agregar"), QString(EXITO), QStringLiteral("white"), 34, this);
    QPushButton *ed = boton_de_dialogo(QStringLiteral("Editar"), QString(AZUL_SUAVE), PRIMARIO_OSCURO(), 34, this);
    QPushButton *el = boton_de_dialogo(QStringLiteral("Eliminar"), QString(PELIGRO), QStringLiteral("white"), 34, this);
    QPushButton *cerrar = boton_de_dialogo(QStringLiteral("Cerrar"), QString(FONDO_ALT), QStringLiteral("black"), 34, this);
    connect(mas, &QPushButton::clicked, this, &DialogoTipos::agregar);
    connect(ed, &QPushButton::clicked, this, &DialogoTipos::editar);
    connect(el, &QPushButton::clicked, this, &DialogoTipos::eliminar);
    connect(cerrar, &QPushButton::clicked, this, &QDialog::accept);
    for (QPushButton *b : {mas, ed, el})
        fila->addWidget(b);
    fila->addStretch();
    fila->addWidget(cerrar);
    cuerpo->addLayout(fila);
    // Comes last because it fills modelo_, which has to exist by then.
    recargar();
}

void DialogoTipos::recargar()
{
    // listar_ runs before poner is called, so when the reading throws, the table keeps the rows it
    // had.
    intentar(this, QStringLiteral("No se pudo leer la lista"), [this] { modelo_->poner(listar_()); });
}

std::optional<Fila> DialogoTipos::actual() const
{
    const QModelIndex i = tabla_->currentIndex();
    if (!i.isValid())
        return std::nullopt;
    // The current index belongs to the proxy, whose order changes with sorting: the first row on
    // screen may be the fourth in the model. Without the mapping, editar and eliminar would act on
    // another type.
    return modelo_->fila(proxy_->mapToSource(i).row());
}

void DialogoTipos::agregar()
{
    // agregar_ is handed over as the writing function, so the new type is already stored when exec
    // returns Accepted.
    FormularioTipo f(this, singular_, std::nullopt, agregar_, QStringLiteral("No se pudo agregar"));
    if (f.exec() != QDialog::Accepted)
        return;
    // Set before the reload, so a list that cannot be read again does not hide the change already
    // made.
    hubo_cambios = true;
    recargar();
}

void DialogoTipos::editar()
{
    const std::optional<Fila> tipo = actual();
    if (!tipo) {
        showinfo(QStringLiteral("Aviso"), QStringLiteral("Elige un %1 de la lista primero.").arg(singular_), this);
        return;
    }
    // The form passes on only a name and a commission, so the id is captured by value and added
    // when the lambda calls editar_.
    const qint64 id = tipo->entero(QStringLiteral("id"));
    FormularioTipo f(
        this, singular_, tipo,
        [this, id](const QString &nombre, double comision) { editar_(id, nombre, comision); },
        QStringLiteral("No se pudo guardar"));
    if (f.exec() != QDialog::Accepted)
        return;
    hubo_cambios = true;
    recargar();
}

void DialogoTipos::eliminar()
{
    const std::optional<Fila> tipo = actual();
    if (!tipo) {
        showinfo(QStringLiteral("Aviso"), QStringLiteral("Elige un %1 de la lista primero.").arg(singular_), this);
        return;
    }
    // The question names the type that actual returned, and the deletion below uses that same row.
    if (!askyesno(QStringLiteral("Confirmar"),
                  QStringLiteral("¿Eliminar '%1'?").arg(tipo->texto(QStringLiteral("nombre"))), this))
        return;
    // The employee is asked for at the moment of deleting, not when the dialog opens; without a
    // getter an empty text is passed. If the deletion throws, neither the flag nor the list is
    // touched.
    if (!intentar(this, QStringLiteral("No se pudo eliminar"), [&] {
            eliminar_(tipo->entero(QStringLiteral("id")),
                      empleado_getter_ ? empleado_getter_() : QString());
        }))
        return;
    hubo_cambios = true;
    recargar();
}
