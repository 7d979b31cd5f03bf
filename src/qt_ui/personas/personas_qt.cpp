/*
 * Shows the customer list and the windows opened from it: the form to add or edit, the purchase
 * history, and the list of deactivated customers. TabClientes fills in the steps PantallaTabla
 * asks for, and its actions take the chosen row, open a window on top and reload the list when
 * something may have changed. The form keeps a copy of the contact data it was opened with and
 * compares it with the store just before writing, so that a change made elsewhere is not silently
 * overwritten. Store errors are shown to the user, with broken rules handled apart from other
 * failures, except that the deactivated list simply comes up empty.
 */
#include "qt_ui/personas/personas_qt.h"

#include "database/database.h"
#include "database/utilidades.h"
#include "nucleo/errores.h"
#include "nucleo/numeros.h"
#include "nucleo/paleta.h"
#include "qt_ui/kit/a_salvo_qt.h"
#include "qt_ui/kit/celdas_qt.h"
#include "qt_ui/kit/campos_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/pie_guardar_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "tienda/cfdi_catalogos.h"
#include "tienda/contacto_cliente.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString RAYA = QStringLiteral("—");

// Draws the phone together with its country for both the active and the deactivated lists. The
// columns sort by the stored number, not by this text.
QVariant telefono_visto(const Fila &f)
{
    return texto_o_raya(contacto_cliente::telefono_para_ver(
        f.texto(QStringLiteral("telefono")), f.texto(QStringLiteral("telefono_pais"))));
}

// The blank first entry stands for "nothing chosen" and carries an empty code, which is what gets
// saved. findData gives -1 for a code outside the catalogue, and the blank entry is selected then
// as well.
template <size_t N>
QComboBox *lista_de_catalogo(const std::array<EntradaCatalogoSat, N> &catalogo,
                             const QString &actual, QWidget *padre)
{
    auto *combo = new QComboBox(padre);
    // Catalogue texts can be long. Sizing by a minimum of 18 characters keeps the longest one from
    // widening the whole form.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(18);
    combo->addItem(QString(), QString());
    for (const auto &[texto, codigo] : opciones_de_catalogo(catalogo))
        combo->addItem(texto, codigo);
    const int i = combo->findData(actual);
    combo->setCurrentIndex(i < 0 ? 0 : i);
    return combo;
}

// Adding the field to the layout makes the new box its parent, whatever parent it was created
// with. Hiding or deleting the box therefore takes the field along.
QWidget *con_leyenda(const QString &leyenda, QWidget *campo, QWidget *padre)
{
    auto *caja = new QWidget(padre);
    auto *capa = new QVBoxLayout(caja);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(4);
    capa->addWidget(texto_con_rol(leyenda, QStringLiteral("etiqueta"), caja, false));
    capa->addWidget(campo);
    return caja;
}

} // namespace

// Unlike the catalogue lists, this one has no blank entry added, so a country is always selected.
// The stored value first goes through pais_o_mexico, and if the result is still not listed,
// findData's -1 is raised to 0 and the first country is used.
QComboBox *selector_de_pais(const QString &actual, QWidget *padre)
{
    auto *combo = new QComboBox(padre);
    for (const auto &[texto, clave] : contacto_cliente::opciones_de_pais())
        combo->addItem(texto, clave);
    combo->setCurrentIndex(std::max(0, combo->findData(contacto_cliente::pais_o_mexico(actual))));
    return combo;
}

// ---- The list -------------------------------------------------------------------------

TabClientes::TabClientes(Database &db, std::function<QString()> empleado_getter, bool oscuro,
                         bool puede_eliminar_, QWidget *parent)
    : PantallaTabla(db, std::move(empleado_getter), oscuro, parent), puede_eliminar(puede_eliminar_)
{
}

QString TabClientes::titulo() const
{
    return QStringLiteral("👥  Clientes");
}

QString TabClientes::ayuda_busqueda() const
{
    return QStringLiteral("(nombre, teléfono, correo…)");
}

QList<Columna> TabClientes::columnas()
{
    return {
        Columna{.etiqueta = QStringLiteral("Nombre"),
                .dibujar = campo_texto("nombre"),
                .ancho = 260,
                .ordenar = campo_en_minusculas("nombre")},
        Columna{.etiqueta = QStringLiteral("Teléfono"),
                .dibujar = telefono_visto,
                .ancho = 150,
                .ordenar = campo_texto("telefono"),
                .centrada = true},
        Columna{.etiqueta = QStringLiteral("Correo"), .dibujar = campo_o_raya("correo"),
                .ancho = 240, .ordenar = campo_en_minusculas("correo")},
        Columna{.etiqueta = QStringLiteral("Dirección"), .dibujar = campo_o_raya("direccion"),
                .ancho = 260, .ordenar = campo_en_minusculas("direccion")},
        Columna{.etiqueta = QStringLiteral("Descuento"),
                .dibujar = [](const Fila &f) -> QVariant {
                    // Zero is drawn as a dash, while the sort key stays numeric, so customers
                    // without a discount still sort as 0 and 5 comes before 10.
                    const double d = f.numero(QStringLiteral("descuento"));
                    return d != 0.0 ? utilidades::_formato_descuento(d) : RAYA;
                },
                .ancho = 120,
                .ordenar = [](const Fila &f) -> QVariant { return f.numero(QStringLiteral("descuento")); },
                .centrada = true},
        Columna{.etiqueta = QStringLiteral("Tarjeta"),
                .dibujar = [](const Fila &f) -> QVariant {
                    return f.entero(QStringLiteral("tiene_tarjeta")) ? QStringLiteral("Sí") : RAYA;
                },
                .ancho = 100,
                .ordenar = [](const Fila &f) -> QVariant {
                    return f.entero(QStringLiteral("tiene_tarjeta")) != 0;
                },
                .centrada = true},
    };
}

Filas TabClientes::buscar(const QString &texto)
{
    return db.buscar_clientes(texto);
}

// Depends on the selection as well as on the rows: with nobody chosen it gives the count and a
// hint, otherwise the chosen customer's discount. It must therefore be worked out again whenever
// the selection changes, which al_cambiar_seleccion() does.
QString TabClientes::texto_pie(const Filas &filas)
{
    const auto f = fila_elegida();
    if (!f)
        return QStringLiteral("%1 cliente(s). Doble clic para editar.").arg(filas.size());
    const QString nombre = f->texto(QStringLiteral("nombre"));
    const double d = f->numero(QStringLiteral("descuento"));
    return d != 0.0 ? QStringLiteral("%1  |  descuento de %2 en cada venta")
                          .arg(nombre, utilidades::_formato_descuento(d))
                    : QStringLiteral("%1  |  sin descuento").arg(nombre);
}

// The bar it receives is left unused. The buttons are created and connected here, and their grid
// is kept in fila_botones_ until tras_preparar() can place it.
void TabClientes::poner_botones(QHBoxLayout *)
{
    boton_agregar = boton(QStringLiteral("+ Agregar cliente"), QString(EXITO));
    boton_editar = boton(QStringLiteral("Editar"), QString(AZUL_SUAVE), PRIMARIO_OSCURO());
    boton_historial = boton(QStringLiteral("Historial de compras"), QString(FONDO_ALT),
                            QString(TEXTO_BOTON_NEUTRO));
    // Without the permission the button is not created at all. Code that touches boton_eliminar
    // has to check the pointer first, as the connection below and al_cambiar_seleccion() do.
    if (puede_eliminar)
        boton_eliminar = boton(QStringLiteral("Eliminar"), QString(PELIGRO));
    boton_bajas = boton(QStringLiteral("🗑 Dados de baja"), QString(FONDO_ALT),
                        QString(TEXTO_BOTON_NEUTRO));
    const QString no_se_guardo = QStringLiteral("No se pudo guardar");
    connect(boton_agregar, &QPushButton::clicked, this, a_salvo(this, no_se_guardo, [this] { agregar(); }));
    connect(boton_editar, &QPushButton::clicked, this, a_salvo(this, no_se_guardo, [this] { editar(); }));
    connect(boton_historial, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("Historial de compras"), [this] { historial(); }));
    connect(boton_bajas, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("Clientes dados de baja"), [this] { dados_de_baja(); }));
    // Beside the search box the five buttons would not fit: they go in the rows below it
    // (placed in tras_preparar, once the bar sits in the screen's layout), three to a row on a
    // netbook.
    QList<QPushButton *> botones{boton_agregar, boton_editar, boton_historial};
    if (boton_eliminar) {
        connect(boton_eliminar, &QPushButton::clicked, this,
                a_salvo(this, QStringLiteral("No se pudo eliminar"), [this] { eliminar(); }));
        botones << boton_eliminar;
    }
    botones << boton_bajas;
    fila_botones_ = rejilla_de_botones(botones, 5, 3);
}

// The connection is to the table's current selection model. Qt makes a new one when a view is
// given another model, so replacing the table's model later would mean connecting again.
void TabClientes::tras_preparar()
{
    poner_bajo_la_busqueda(fila_botones_);
    connect(tabla->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TabClientes::al_cambiar_seleccion);
    // No selection signal has been sent yet, so this first call sets the starting state: with
    // nobody chosen, the buttons that need a customer are disabled.
    al_cambiar_seleccion();
}

void TabClientes::al_cambiar_seleccion()
{
    const bool hay = fila_elegida().has_value();
    // Adding and opening the deactivated list need no chosen row, so those two buttons are left
    // out and stay enabled.
    for (QPushButton *b : {boton_editar, boton_historial, boton_eliminar})
        if (b)
            b->setEnabled(hay);
    pie->setText(texto_pie(modelo->filas));
}

// Qt does not emit selectionChanged when a model is reset. The second call keeps the buttons and
// the footer from describing a row that is no longer chosen.
void TabClientes::recargar()
{
    refrescar();
    al_cambiar_seleccion();
}

void TabClientes::al_doble_clic()
{
    editar();
}

// The list is read again only when the form was accepted, which guardar() does after the store has
// taken the data. Cancelling leaves the list and the selection as they were.
void TabClientes::agregar()
{
    FormularioCliente f(this, db);
    if (f.exec() == QDialog::Accepted)
        recargar();
}

void TabClientes::editar()
{
    const auto elegido = fila_elegida();
    // Needed although the button is disabled without a selection: a double click also arrives
    // here, through al_doble_clic().
    if (!elegido)
        return;
    FormularioCliente f(this, db, elegido);
    if (f.exec() == QDialog::Accepted)
        recargar();
}

void TabClientes::historial()
{
    const auto elegido = fila_elegida();
    if (!elegido)
        return;
    // This window only reads, so the list is not reloaded afterwards.
    DialogoHistorialCompras d(this, db, *elegido);
    d.exec();
}

// Checks the permission again on its own, so calling it without going through the button does not
// get past it. The confirmation names the customer before anything is changed.
void TabClientes::eliminar()
{
    const auto elegido = fila_elegida();
    if (!elegido || !puede_eliminar)
        return;
    if (!askyesno(QStringLiteral("Confirmar"),
                  QStringLiteral("¿Eliminar a '%1'?").arg(elegido->texto(QStringLiteral("nombre"))),
                  this))
        return;
    try {
        // Who did it is asked for at the moment of deleting, not when the screen was built.
        // Without a getter an empty name is passed.
        db.eliminar_cliente(elegido->entero(QStringLiteral("id")),
                            empleado_getter ? empleado_getter() : QString());
    } catch (const ErrorValidacion &e) {
        // There is no return here, unlike in the handler below: after a refusal by the rules, the
        // code goes on to clear the selection and read the list again, since the row on screen may
        // be out of date.
        showerror(QStringLiteral("No se pudo eliminar"), e.mensaje(), this);
    } catch (const std::exception &e) {
        // Nothing changed: the customer stays chosen for the next try.
        showerror(QStringLiteral("No se pudo eliminar"), texto_del_error(e), this);
        return;
    }
    // Cleared before reloading, so that the buttons and the footer do not stay tied to the
    // customer who has just left the list.
    tabla->clearSelection();
    recargar();
}

// Reactivating happens inside the window, which can be closed in several ways, so its result says
// nothing about changes. The list is reloaded in every case.
void TabClientes::dados_de_baja()
{
    DialogoClientesInactivos d(this, db, empleado_getter);
    d.exec();
    recargar();
}

// ---- The form -------------------------------------------------------------------------

FormularioCliente::FormularioCliente(QWidget *padre, Database &db, std::optional<Fila> cliente)
    : DialogoConMarco(padre), db_(db), cliente_(std::move(cliente))
{
    const QString titulo =
        cliente_ ? QStringLiteral("Editar cliente") : QStringLiteral("Agregar cliente");
    QVBoxLayout *cuerpo = armar_marco(QStringLiteral("👤"), titulo, 720);
    cuerpo->setContentsMargins(28, 20, 28, 24);
    cuerpo->setSpacing(4);

    // The country is looked up separately and put into a copy of the row, leaving cliente_
    // untouched. The contact taken from that copy is the baseline _se_corrigio_mientras_tanto()
    // compares against; without the country in it, a difference could be reported that nobody
    // made.
    QString pais_guardado;
    if (cliente_) {
        pais_guardado = clientes::pais_de_la_ficha(db_, *cliente_).value_or(QString());
        Fila foto = *cliente_;
        foto.poner(QStringLiteral("telefono_pais"), pais_guardado);
        contacto_ = clientes::_contacto_de(foto);
    }
    // Gives empty text for a new customer, which lets the same code build the form for adding and
    // for editing.
    const auto valor = [this](const char *clave) {
        return cliente_ ? cliente_->texto(QString::fromLatin1(clave)) : QString();
    };

    auto *rejilla = new QGridLayout();
    rejilla->setHorizontalSpacing(16);
    rejilla->setVerticalSpacing(8);
    rejilla->setColumnStretch(0, 1);
    rejilla->setColumnStretch(1, 1);
    int n = 0;
    // campos is filled in the order of CAMPOS_CLIENTE, and campo() relies on both sharing the same
    // index. Skipping an entry or adding a line from elsewhere would make it return the wrong
    // field.
    for (const CampoCliente &c : CAMPOS_CLIENTE) {
        auto *linea = new QLineEdit(valor(c.clave), this);
        // A maximum of zero means the table sets no limit, and the line keeps Qt's default.
        if (c.maximo > 0)
            linea->setMaxLength(c.maximo);
        campos << linea;
        QWidget *campo_w = linea;
        // The phone shares its cell with the country list. What goes into campos is still the line
        // itself; only the widget placed in the grid changes.
        if (QLatin1String(c.clave) == QLatin1String("telefono")) {
            campo_w = new QWidget(this);
            auto *fila = new QHBoxLayout(campo_w);
            fila->setContentsMargins(0, 0, 0, 0);
            pais = selector_de_pais(pais_guardado, campo_w);
            // The ten digits must stay readable beside the country's name.
            pais->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            pais->setMinimumContentsLength(10);
            linea->setMinimumWidth(140);
            fila->addWidget(pais);
            fila->addWidget(linea, 1);
        }
        // Fills two columns row by row: the fourth field has n = 3 and lands in row 1, column 1.
        rejilla->addWidget(con_leyenda(QString::fromUtf8(c.etiqueta), campo_w, this), n / 2, n % 2);
        ++n;
    }
    cuerpo->addLayout(rejilla);

    cuerpo->addSpacing(10);
    auto *fiscales = new QHBoxLayout();
    fiscales->setSpacing(16);
    regimen = lista_de_catalogo(REGIMENES_FISCALES, valor("regimen_fiscal"), this);
    uso_cfdi = lista_de_catalogo(USOS_CFDI, valor("uso_cfdi"), this);
    fiscales->addWidget(con_leyenda(QStringLiteral("Régimen fiscal (para facturar)"), regimen, this), 1);
    fiscales->addWidget(con_leyenda(QStringLiteral("Uso de CFDI (para facturar)"), uso_cfdi, this), 1);
    cuerpo->addLayout(fiscales);

    cuerpo->addSpacing(10);
    cuerpo->addWidget(texto_con_rol(QStringLiteral("Descuento en cada venta"),
                                    QStringLiteral("etiqueta"), this, false));
    descuento = new QDoubleSpinBox(this);
    // The range goes before the value because a QDoubleSpinBox starts with a maximum of 99.99, and
    // a stored discount of 100 would be cut down to that.
    descuento->setRange(0, 100);
    descuento->setDecimals(2);
    descuento->setSuffix(QStringLiteral(" %"));
    descuento->setValue(cliente_ ? cliente_->numero(QStringLiteral("descuento")) : 0.0);
    cuerpo->addWidget(descuento);

    con_tarjeta = new QCheckBox(QStringLiteral("¿Cuenta con tarjeta de cliente?"), this);
    con_tarjeta->setChecked(cliente_ && cliente_->entero(QStringLiteral("tiene_tarjeta")) != 0);
    numero_tarjeta = new QLineEdit(valor("numero_tarjeta"), this);
    numero_tarjeta->setPlaceholderText(QStringLiteral("Pasa la tarjeta por el lector"));
    // The connection below reports only later changes, so the starting visibility is set by hand.
    // Unticking hides the number but does not erase it, and ticking again brings it back;
    // guardar() ignores it while the box is unticked.
    numero_tarjeta->setVisible(con_tarjeta->isChecked());
    cuerpo->addWidget(con_tarjeta);
    cuerpo->addWidget(numero_tarjeta);
    connect(con_tarjeta, &QCheckBox::toggled, numero_tarjeta, &QWidget::setVisible);

    // A stored limit of 0 means no limit, so the box is ticked for anything else. guardar() keeps
    // the same rule by writing 0 when it is unticked and refusing 0 when it is ticked.
    const double limite_guardado = cliente_ ? cliente_->numero(QStringLiteral("limite_credito")) : 0.0;
    con_limite = new QCheckBox(QStringLiteral("¿Tiene límite de crédito?"), this);
    con_limite->setChecked(limite_guardado != 0.0);
    limite = new CampoDinero(QStringLiteral("Límite de crédito"), this);
    limite->poner_valor(limite_guardado);
    limite->setVisible(con_limite->isChecked());
    cuerpo->addWidget(con_limite);
    cuerpo->addWidget(limite);
    connect(con_limite, &QCheckBox::toggled, limite, &QWidget::setVisible);

    cuerpo->addSpacing(18);
    poner_pie_guardar(cuerpo, this, 36, [this] { guardar(); });
    // Relies on CAMPOS_CLIENTE having at least one entry; first() on an empty list is not allowed.
    campos.first()->setFocus();
}

// Finds a line by its key through the shared order of campos and CAMPOS_CLIENTE. An unknown key
// gives null, and "telefono_pais" is one of those unless the table lists it, since the country
// lives in its own list.
QLineEdit *FormularioCliente::campo(const char *clave) const
{
    for (int i = 0; i < int(std::size(CAMPOS_CLIENTE)); ++i)
        if (QLatin1String(CAMPOS_CLIENTE[i].clave) == QLatin1String(clave))
            return campos[i];
    return nullptr;
}

// Must be called with a customer present, as it reads cliente_ directly. It answers true when the
// contact data in the store differs from what the form was opened with, and the save then stops so
// the user can look at the new values.
bool FormularioCliente::_se_corrigio_mientras_tanto()
{
    const auto ahora = db_.obtener_cliente(cliente_->entero(QStringLiteral("id")));
    // With no record found there is nothing to compare, so the save goes on and the store's own
    // answer to the edit decides.
    if (!ahora)
        return false;
    const clientes::Contacto actual = clientes::_contacto_de(*ahora);
    const QList<clientes::CambioDeContacto> cambios = clientes::cambios_de_contacto(contacto_, actual);
    if (cambios.isEmpty())
        return false;
    // Only the fields that changed in the store are overwritten on screen; whatever was typed in
    // the others stays. A change whose key has no line in the form is skipped here but still
    // appears in the warning's list.
    for (const clientes::CambioDeContacto &c : cambios) {
        if (c.campo == QLatin1String("telefono_pais"))
            pais->setCurrentIndex(std::max(0, pais->findData(c.despues)));
        else if (QLineEdit *l = campo(a_std(c.campo).c_str()))
            l->setText(c.despues);
    }
    // Moving the baseline lets the next attempt through. If the phone was A on opening and is now
    // B, the first save shows B and stops; the second compares B with B and writes, unless it has
    // changed once more.
    contacto_ = actual;
    showwarning(QStringLiteral("Este cliente cambió"), clientes::aviso_de_cambios(cambios), this);
    return true;
}

// Checks what can be checked on screen first, then compares with the store, then writes. Any
// failure returns with the window still open and the typed data in place.
void FormularioCliente::guardar()
{
    // Uses campo() without testing for null, so every key asked for here must exist in
    // CAMPOS_CLIENTE. Renaming one there means changing it here too.
    const auto texto = [this](const char *clave) { return campo(clave)->text().trimmed(); };
    const QString nombre = texto("nombre");
    if (nombre.isEmpty()) {
        showerror(QStringLiteral("Falta un dato"), QStringLiteral("El nombre del cliente es obligatorio."), this);
        return;
    }
    const QString tarjeta = numero_tarjeta->text().trimmed();
    if (con_tarjeta->isChecked() && tarjeta.isEmpty()) {
        showerror(QStringLiteral("Falta un dato"), QStringLiteral("Debes leer la tarjeta del cliente."), this);
        return;
    }
    double limite_credito = 0.0;
    // The amount is read only while the box is ticked, so unreadable text left in the hidden field
    // cannot block the save.
    if (con_limite->isChecked()) {
        const std::optional<double> leido = leer_o_avisar(*limite, this);
        if (!leido)
            return;
        limite_credito = *leido;
    }
    // Zero is how "no limit" is stored, so accepting it with the box ticked would lose the user's
    // choice without a word.
    if (con_limite->isChecked() && limite_credito <= 0.0) {
        showerror(QStringLiteral("Falta un dato"), QStringLiteral("Ingresa el límite de crédito."), this);
        return;
    }
    // Placed after the other checks and right before the write, so no question to the user comes
    // between comparing and saving, and the time in which someone else could change the record
    // stays short.
    if (cliente_ && _se_corrigio_mientras_tanto())
        return;
    // A card number read earlier stays out of the record once the box is unticked.
    const QString numero = con_tarjeta->isChecked() ? tarjeta : QString();
    // The two calls take nearly the same arguments, but adding has an extra false after the card
    // number. Many neighbours are plain strings, so swapping two of them, such as the CFDI use and
    // the tax regime, would compile and store them in the wrong place.
    try {
        if (cliente_)
            db_.editar_cliente(cliente_->entero(QStringLiteral("id")), nombre, texto("telefono"),
                               texto("correo"), texto("direccion"), descuento->value(),
                               con_tarjeta->isChecked(), numero, texto("rfc").toUpper(),
                               uso_cfdi->currentData().toString(), regimen->currentData().toString(),
                               texto("codigo_postal_fiscal"), limite_credito,
                               pais->currentData().toString());
        else
            db_.agregar_cliente(nombre, texto("telefono"), texto("correo"), texto("direccion"),
                                descuento->value(), con_tarjeta->isChecked(), numero, false,
                                texto("rfc").toUpper(), uso_cfdi->currentData().toString(),
                                regimen->currentData().toString(), texto("codigo_postal_fiscal"),
                                limite_credito, pais->currentData().toString());
    } catch (const ErrorValidacion &e) {
        showerror(QStringLiteral("Error de validación"), e.mensaje(), this);
        return;
    } catch (const std::exception &e) {
        // Not a broken rule: the store itself failed (another register holding the file).
        showerror(QStringLiteral("No se pudo guardar"), texto_del_error(e), this);
        return;
    }
    // Set just before accept(), so it is true only once the store has taken the data.
    guardado = true;
    accept();
}

// ---- Purchase history -----------------------------------------------------------------

DialogoHistorialCompras::DialogoHistorialCompras(QWidget *padre, Database &db, const Fila &cliente)
    : DialogoConMarco(padre)
{
    const QString titulo =
        QStringLiteral("Historial de compras — %1").arg(cliente.texto(QStringLiteral("nombre")));
    QVBoxLayout *cuerpo = armar_marco(QStringLiteral("📜"), titulo, 640);
    setMinimumHeight(440);
    cuerpo->setContentsMargins(20, 16, 20, 16);
    cuerpo->setSpacing(8);

    // Everything is read once while the window is built, and the store is not kept. Sales made
    // while it is open do not appear until it is opened again.
    Filas ventas;
    qint64 num = 0;
    double total = 0.0;
    QString falla;
    try {
        const Registro h = db.historial_compras_cliente(cliente.entero(QStringLiteral("id")));
        // A missing or odd "ventas" gives an empty table and not an error. The count and the total
        // come from their own values in the record, not from adding up these rows.
        if (h.contains("ventas") && h.at("ventas").is_array())
            for (const Registro &v : h.at("ventas")) {
                Fila f;
                for (const auto &[k, x] : v.items())
                    f.poner(de_std(k), variant_de_json(x));
                ventas << f;
            }
        num = entero_de(h, "num_compras");
        total = numero_de(h, "total_gastado");
    } catch (...) {
        // Not "0 compras, $0.00": the summary says the history could not be read.
        ventas.clear();
        falla = texto_de_la_falla(std::current_exception());
    }
    resumen = texto_con_rol(
        falla.isEmpty() ? QStringLiteral("%1 compras registradas · %2 gastados en total")
                              .arg(num)
                              .arg(formato_dinero(total))
                        : QStringLiteral("⚠ No se pudo leer el historial de compras: %1").arg(falla),
        QStringLiteral("etiqueta"), this);
    cuerpo->addWidget(resumen);
    modelo = new ModeloTabla(
        {Columna{.etiqueta = QStringLiteral("Fecha"),
                 .dibujar = campo_texto("fecha"),
                 .ancho = 200, .centrada = true},
         Columna{.etiqueta = QStringLiteral("Total"),
                 .dibujar = [](const Fila &f) -> QVariant {
                     // Formatted for reading only; the column sorts by the number, since as text
                     // 1000 would come before 200.
                     return formato_dinero(f.numero(QStringLiteral("total")));
                 },
                 .ancho = 150,
                 .ordenar = [](const Fila &f) -> QVariant { return f.numero(QStringLiteral("total")); },
                 .centrada = true},
         Columna{.etiqueta = QStringLiteral("Método de pago"),
                 .dibujar = campo_o_raya("metodo_pago"),
                 .ancho = 200,
                 .ordenar = campo_texto("metodo_pago"),
                 .centrada = true}},
        ventas, {}, {}, this);
    cuerpo->addWidget(armar_tabla(modelo, {}, {}, true, this).tabla, 1);
    sin_compras = texto_con_rol(
        QStringLiteral("Este cliente no tiene compras asociadas todavía. Solo se vinculan las ventas "
                       "hechas eligiéndolo por su nombre al momento de cobrar."),
        QStringLiteral("ayuda"), this);
    // An empty table has two causes, and this help text is true for just one of them. After a
    // failed read it stays hidden, and the summary line gives the reason.
    sin_compras->setVisible(ventas.isEmpty() && falla.isEmpty());
    cuerpo->addWidget(sin_compras);
    cuerpo->addSpacing(12);
    auto *pie = new QHBoxLayout();
    pie->addStretch();
    auto *cerrar = boton_de_dialogo(QStringLiteral("Cerrar"), QString(FONDO_ALT),
                                    QString(TEXTO_BOTON_NEUTRO), 34, this);
    pie->addWidget(cerrar);
    cuerpo->addLayout(pie);
    connect(cerrar, &QPushButton::clicked, this, &QDialog::reject);
}

// ---- Deactivated customers ------------------------------------------------------------

DialogoClientesInactivos::DialogoClientesInactivos(QWidget *padre, Database &db,
                                                   std::function<QString()> empleado_getter)
    : DialogoDeBajas(
          padre, QStringLiteral("Clientes dados de baja"),
          QStringLiteral("Siguen en el sistema con todo su historial: sus compras, sus abonos y "
                         "sus deudas. Reactivar a uno lo devuelve a la lista tal como estaba, sin "
                         "crear un registro nuevo."),
          {Columna{.etiqueta = QStringLiteral("Nombre"),
                 .dibujar = campo_texto("nombre"),
                 .ancho = 280,
                 .ordenar = campo_en_minusculas("nombre")},
         Columna{.etiqueta = QStringLiteral("Teléfono"),
                 .dibujar = telefono_visto,
                 .ancho = 160,
                 .ordenar = campo_texto("telefono"),
                 .centrada = true},
         Columna{.etiqueta = QStringLiteral("Dirección"), .dibujar = campo_o_raya("direccion"),
                 .ancho = 260, .ordenar = campo_en_minusculas("direccion")}},
          QStringLiteral("Reactivar"), QString(EXITO), [this] { reactivar(); }),
      db_(db), empleado_getter_(std::move(empleado_getter))
{
    // Called here and not from the base class, because db_ is set only after the base has been
    // built. The button's function, handed to the base earlier, is fine with that: it runs on a
    // click, once the whole window exists.
    refrescar();
}

void DialogoClientesInactivos::refrescar()
{
    Filas filas;
    try {
        filas = db_.listar_clientes_inactivos();
    } catch (const std::exception &) {
        // By this window's rule a failure to read the deactivated customers shows an empty table.
        filas.clear();
    }
    modelo->poner(filas);
}

// Leaves the window open afterwards, so several customers can be brought back in a row;
// TabClientes reloads its own list when the window closes.
void DialogoClientesInactivos::reactivar()
{
    const auto fila = fila_elegida();
    if (!fila) {
        showinfo(QStringLiteral("Aviso"), QStringLiteral("Elige a quién quieres reactivar."), this);
        return;
    }
    const QString nombre = fila->texto(QStringLiteral("nombre"));
    if (!askyesno(QStringLiteral("Confirmar"),
                  QStringLiteral("¿Devolver a '%1' a la lista de clientes?\n\nVuelve con su "
                                 "historial completo.")
                      .arg(nombre),
                  this))
        return;
    try {
        db_.reactivar_cliente(fila->entero(QStringLiteral("id")),
                              empleado_getter_ ? empleado_getter_() : QString());
    } catch (const ErrorValidacion &e) {
        showerror(QStringLiteral("No se pudo reactivar"), e.mensaje(), this);
        // A refusal by the rules can mean the row is out of date, for instance because another
        // register has already brought the customer back, so the list is read again.
        refrescar();
        return;
    } catch (const std::exception &e) {
        // Nothing changed: the customer stays chosen for the next try.
        showerror(QStringLiteral("No se pudo reactivar"), texto_del_error(e), this);
        return;
    }
    // Reloading before the message means the customer is already out of this list when the user
    // reads that they are back in the other one.
    refrescar();
    showinfo(QStringLiteral("Listo"), QStringLiteral("'%1' ya está de vuelta en la lista.").arg(nombre), this);
}
