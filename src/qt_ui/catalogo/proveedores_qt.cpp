/*
 * Lists the suppliers in a searchable table and opens the dialogs that add, edit or look into one.
 * Adding, editing and deleting end alike: once the database has taken the change, the list is
 * reloaded, the buttons and footer are brought up to date and on_cambio is called. The form does
 * its own writing and accepts only after it succeeds, so an accepted form means stored data. The
 * history dialog reads once, while it is being built, and changes nothing.
 */
#include "qt_ui/catalogo/proveedores_qt.h"

#include "database/database.h"
#include "nucleo/errores.h"
#include "nucleo/numeros.h"
#include "qt_ui/kit/celdas_qt.h"
#include "qt_ui/kit/a_salvo_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/lectura_fallida_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/pie_guardar_qt.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

} // namespace

TabProveedores::TabProveedores(Database &db, std::function<QString()> empleado_getter, bool oscuro,
                               std::function<void()> on_cambio_, QWidget *parent)
    : PantallaTabla(db, std::move(empleado_getter), oscuro, parent),
      on_cambio(std::move(on_cambio_))
{
}

QString TabProveedores::titulo() const
{
    return QStringLiteral("🚚  Proveedores");
}

QString TabProveedores::ayuda_busqueda() const
{
    return QStringLiteral("(nombre, contacto, teléfono…)");
}

// For each column dibujar gives what the cell shows and ordenar the value it is sorted by. Text
// columns sort on a lower-case key so that "ANA" and "ana" rank the same. The telephone sorts on
// the field itself, not on the dash drawn when it is empty.
QList<Columna> TabProveedores::columnas()
{
    return {
        Columna{.etiqueta = QStringLiteral("Nombre"),
                .dibujar = campo_texto("nombre"),
                .ancho = 260,
                .ordenar = campo_en_minusculas("nombre")},
        Columna{.etiqueta = QStringLiteral("Contacto"),
                .dibujar = campo_o_raya("contacto"),
                .ancho = 220,
                .ordenar = campo_en_minusculas("contacto")},
        Columna{.etiqueta = QStringLiteral("Teléfono"),
                .dibujar = campo_o_raya("telefono"),
                .ancho = 160,
                .ordenar = campo_texto("telefono"),
                .centrada = true},
        Columna{.etiqueta = QStringLiteral("Correo"),
                .dibujar = campo_o_raya("correo"),
                .ancho = 240,
                .ordenar = campo_en_minusculas("correo")},
        Columna{.etiqueta = QStringLiteral("Dirección"),
                .dibujar = campo_o_raya("direccion"),
                .ancho = 260,
                .ordenar = campo_en_minusculas("direccion")},
    };
}

Filas TabProveedores::buscar(const QString &texto)
{
    return db.buscar_proveedores(texto);
}

// With a row selected the footer shows that supplier's notes, or the name if the notes are empty
// or only spaces. The filas argument matters only when nothing is selected: 12 rows give "12
// proveedor(es). Doble clic para editar."
QString TabProveedores::texto_pie(const Filas &filas)
{
    const auto f = fila_elegida();
    if (!f)
        return QStringLiteral("%1 proveedor(es). Doble clic para editar.").arg(filas.size());
    const QString notas = f->texto(QStringLiteral("notas")).trimmed();
    return notas.isEmpty() ? f->texto(QStringLiteral("nombre")) : notas;
}

void TabProveedores::poner_botones(QHBoxLayout *barra_)
{
    boton_agregar = boton(QStringLiteral("+ Agregar proveedor"), QString(EXITO));
    boton_editar = boton(QStringLiteral("Editar"), QString(AZUL_SUAVE), PRIMARIO_OSCURO());
    boton_historial = boton(QStringLiteral("Historial de compras"), QString(FONDO_ALT),
                            QString(TEXTO_BOTON_NEUTRO));
    boton_eliminar = boton(QStringLiteral("Eliminar"), QString(PELIGRO));
    connect(boton_agregar, &QPushButton::clicked, this, &TabProveedores::agregar);
    connect(boton_editar, &QPushButton::clicked, this, &TabProveedores::editar);
    // historial() has no try block of its own, so it is wrapped here: an exception must not escape
    // from a slot into Qt's event loop. The database writes behind the other buttons are caught
    // where they are made, in eliminar() and in the form's guardar().
    connect(boton_historial, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo abrir"), [this] { historial(); }));
    connect(boton_eliminar, &QPushButton::clicked, this, &TabProveedores::eliminar);
    // Beside the search box and its hint the four would not fit the page even on a counter's
    // screen: they take the row below it.
    poner_botones_en_la_barra(barra_,
                              {boton_agregar, boton_editar, boton_historial, boton_eliminar}, true);
}

// The connection is to the table's current selection model, so it has to be made once the table
// has its data model: setting another model on a QTableView also replaces the selection model and
// this connection would go quiet. The direct call then sets the starting state, since no selection
// signal has arrived yet.
void TabProveedores::tras_preparar()
{
    connect(tabla->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TabProveedores::al_cambiar_seleccion);
    al_cambiar_seleccion();
}

// Also called by hand after each reload, because a reload can change the rows without a selection
// signal. Adding needs no row, so boton_agregar is left out of the loop.
void TabProveedores::al_cambiar_seleccion()
{
    const bool hay = fila_elegida().has_value();
    for (QPushButton *b : {boton_editar, boton_historial, boton_eliminar})
        b->setEnabled(hay);
    // While lista_leida() is false the footer keeps its text, so that rows which were not read are
    // not counted.
    if (lista_leida())
        pie->setText(texto_pie(modelo->filas));
}

void TabProveedores::al_doble_clic()
{
    editar();
}

void TabProveedores::agregar()
{
    // A modal form on the stack: it is gone before this method returns, so its parent never has to
    // delete it. Cancelling skips the whole block, leaving the list and on_cambio untouched.
    FormularioProveedor f(this, db);
    if (f.exec() == QDialog::Accepted) {
        // Reload first: the call after it works out the buttons and footer from the rows now in
        // the model.
        refrescar();
        al_cambiar_seleccion();
        if (on_cambio)
            on_cambio();
    }
}

void TabProveedores::editar()
{
    // A double click also lands here, so the absence of a row has to be handled even though the
    // button is disabled then.
    const auto elegido = fila_elegida();
    if (!elegido)
        return;
    // The form takes the row by value, so it keeps its own copy of the id and the texts while it
    // is open.
    FormularioProveedor f(this, db, elegido);
    if (f.exec() == QDialog::Accepted) {
        refrescar();
        al_cambiar_seleccion();
        if (on_cambio)
            on_cambio();
    }
}

void TabProveedores::historial()
{
    const auto elegido = fila_elegida();
    if (!elegido)
        return;
    DialogoHistorialProveedor d(this, db, *elegido);
    d.exec();
}

void TabProveedores::eliminar()
{
    // The row is held in a local across the confirmation, so the supplier named in the question is
    // the one whose id is deleted.
    const auto elegido = fila_elegida();
    if (!elegido)
        return;
    if (!askyesno(QStringLiteral("Confirmar"),
                  QStringLiteral("¿Eliminar a '%1'?").arg(elegido->texto(QStringLiteral("nombre"))),
                  this))
        return;
    // Both handlers return before the selection is touched: after a refusal the supplier stays in
    // the list and selected. A validation message is shown as it comes, while other errors get a
    // prefix saying what failed.
    try {
        db.eliminar_proveedor(elegido->entero(QStringLiteral("id")), empleado_getter());
    } catch (const ErrorValidacion &e) {
        showerror(QStringLiteral("No se pudo eliminar"), e.mensaje(), this);
        return;
    } catch (const std::exception &e) {
        showerror(QStringLiteral("No se pudo eliminar"),
                  QStringLiteral("No se pudo eliminar: %1").arg(texto_del_error(e)), this);
        return;
    }
    // Drop the selection and the current index before reloading, so that neither is left on the
    // position of the deleted row, where another supplier may now stand. The call after the reload
    // then counts the new rows: a list that went from 12 to 11 shows 11.
    tabla->selectionModel()->clearSelection();
    tabla->setCurrentIndex(QModelIndex());
    refrescar();
    al_cambiar_seleccion();
    if (on_cambio)
        on_cambio();
}

// ---- Form ------------------------------------------------------------------------------------

FormularioProveedor::FormularioProveedor(QWidget *padre, Database &db,
                                         std::optional<Fila> proveedor)
    : DialogoConMarco(padre), db_(db), proveedor_(std::move(proveedor))
{
    // Whether proveedor_ holds a row decides between editing and adding, here and again in
    // guardar(). The member is tested, not the parameter, which has already been moved from.
    const QString titulo =
        proveedor_ ? QStringLiteral("Editar proveedor") : QStringLiteral("Agregar proveedor");
    QVBoxLayout *cuerpo = armar_marco(QStringLiteral("🚚"), titulo, 560);
    cuerpo->setContentsMargins(24, 18, 24, 20);
    cuerpo->setSpacing(4);
    // Builds one caption and one box per entry, so campos[i] belongs to CAMPOS_PROVEEDOR[i].
    // guardar() relies on that match. Captions are decoded as UTF-8 because they carry accents;
    // the keys are plain ASCII.
    for (const CampoProveedor &c : CAMPOS_PROVEEDOR) {
        cuerpo->addWidget(
            texto_con_rol(QString::fromUtf8(c.etiqueta), QStringLiteral("etiqueta"), this, false));
        auto *campo = new QLineEdit(
            proveedor_ ? proveedor_->texto(QString::fromLatin1(c.clave)) : QString(), this);
        cuerpo->addWidget(campo);
        campos.append(campo);
    }
    cuerpo->addSpacing(14);
    poner_pie_guardar(cuerpo, this, 36, [this] { guardar(); });
    campos.first()->setFocus();
}

// Reads the boxes by position: v[0] is the name, v[1] the contact, v[2] the telephone, v[3] the
// mail, v[4] the address and v[5] the notes. Reordering CAMPOS_PROVEEDOR without changing these
// calls would store values in the wrong fields. Trimming comes first, so a name of only spaces
// counts as missing.
void FormularioProveedor::guardar()
{
    QStringList v;
    for (QLineEdit *c : std::as_const(campos))
        v << c->text().trimmed();
    if (v[0].isEmpty()) {
        showerror(QStringLiteral("Falta un dato"),
                  QStringLiteral("El nombre del proveedor es obligatorio."), this);
        return;
    }
    // A failed write returns without accept(): the form stays open with what was typed, ready for
    // another try.
    try {
        if (proveedor_)
            db_.editar_proveedor(proveedor_->entero(QStringLiteral("id")), v[0], v[1], v[2], v[3],
                                 v[4], v[5]);
        else
            db_.agregar_proveedor(v[0], v[1], v[2], v[3], v[4], v[5]);
    } catch (const ErrorValidacion &e) {
        showerror(QStringLiteral("Error de validación"), e.mensaje(), this);
        return;
    } catch (const std::exception &e) {
        showerror(QStringLiteral("Error"),
                  QStringLiteral("No se pudo guardar: %1").arg(texto_del_error(e)), this);
        return;
    }
    guardado = true;
    accept();
}

// ---- Purchase history ------------------------------------------------------------------------

DialogoHistorialProveedor::DialogoHistorialProveedor(QWidget *padre, Database &db,
                                                     const Fila &proveedor)
    : DialogoConMarco(padre)
{
    const QString titulo =
        QStringLiteral("Historial de compras — %1").arg(proveedor.texto(QStringLiteral("nombre")));
    QVBoxLayout *cuerpo = armar_marco(QStringLiteral("📜"), titulo, 720);
    cuerpo->setContentsMargins(24, 18, 24, 20);
    setMinimumHeight(440);

    // Declared outside the lambda, which fills them by reference, because the summary and the
    // table below need them whether or not the read succeeds.
    Filas compras;
    qint64 num = 0;
    double total = 0;
    const auto falla = falla_al_leer(QStringLiteral("el historial de compras"), [&] {
        // Kept in a named variable so that the record outlives the loop over its purchases.
        const Registro h = db.historial_compras_proveedor(proveedor.entero(QStringLiteral("id")));
        for (const Registro &c : h["compras"])
            compras << fila_de_registro(c);
        num = entero_de(h, "num_compras");
        total = numero_de(h, "total_comprado");
    });
    resumen = texto_con_rol(QString(), QStringLiteral("etiqueta"), this);
    // The failure goes along with the text because num and total may still be 0 after a failed
    // read, and those zeros would pass for a supplier with no purchases.
    poner_lectura(resumen, falla,
                  QStringLiteral("%1 compra(s) registradas · $%2 comprados en total")
                      .arg(num)
                      .arg(formato_dinero(total, EstiloDinero::SinPeso)));
    cuerpo->addWidget(resumen);

    modelo =
        new ModeloTabla({Columna{.etiqueta = QStringLiteral("Fecha"),
                                 .dibujar = campo_texto("fecha"),
                                 .ancho = 190,
                                 .centrada = true},
                         Columna{.etiqueta = QStringLiteral("Total"),
                                 .dibujar = [](const Fila &f) -> QVariant {
                                     return formato_dinero(f.numero(QStringLiteral("total")));
                                 },
                                 .ancho = 140,
                                 .ordenar = [](const Fila &f) -> QVariant {
                                     // Sorts on the number, not the drawn text: as text, 1000
                                     // would come before 90.
                                     return f.numero(QStringLiteral("total"));
                                 },
                                 .centrada = true},
                         Columna{.etiqueta = QStringLiteral("Registró"),
                                 .dibujar = campo_o_raya("empleado_usuario"),
                                 .ancho = 150,
                                 .ordenar = campo_en_minusculas("empleado_usuario"),
                                 .centrada = true},
                         Columna{.etiqueta = QStringLiteral("Notas"),
                                 .dibujar = campo_texto("notas"),
                                 .ancho = 260,
                                 .ordenar = campo_en_minusculas("notas")}},
                        compras, {}, {}, this);
    cuerpo->addWidget(armar_tabla(modelo, {}, {}, true, this).tabla, 1);
    // An empty list after a failed read proves nothing, so the "no purchases" note needs both an
    // empty list and a successful read.
    if (compras.isEmpty() && !falla) {
        sin_compras = texto_con_rol(
            QStringLiteral("A este proveedor no se le ha registrado ninguna compra todavía. Solo "
                           "cuentan las capturadas en la pantalla de Compras eligiéndolo a él."),
            QStringLiteral("ayuda"), this);
        cuerpo->addWidget(sin_compras);
    }
    auto *botones = new QHBoxLayout();
    botones->addStretch();
    auto *cerrar = boton_de_dialogo(QStringLiteral("Cerrar"), QString(FONDO_ALT),
                                    QString(TEXTO_BOTON_NEUTRO), 36, this);
    botones->addWidget(cerrar);
    cuerpo->addLayout(botones);
    connect(cerrar, &QPushButton::clicked, this, &QDialog::accept);
}
