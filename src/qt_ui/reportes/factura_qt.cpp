/*
 * Draws one of two views for a recorded sale: the stamp it already has, or a form that stamps it
 * and records the outcome. The constructor reads the sale and picks the view. generar() then
 * validates, reads the settings, asks about earlier doubts, builds, sends and records, in that
 * order, and sends nothing until its checks have passed. Sending runs on its own thread while a
 * local event loop keeps the window painted, and en_vuelo_ holds off closing and a second start.
 * Doubts about earlier attempts come from database rows marked incierta and from the notes of
 * timbres_sin_registro.
 */
#include "qt_ui/reportes/factura_qt.h"

#include "qt_ui/kit/a_salvo_qt.h"
#include "database/database.h"
#include "nucleo/errores.h"
#include "nucleo/numeros.h"
#include "nucleo/rutas.h"
#include "reportes/cfdi.h"
#include "reportes/timbres_sin_registro.h"
#include "tienda/cfdi_catalogos.h"
#include "tienda/seguridad.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QSaveFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QThread>
#include <QVBoxLayout>

namespace {

// Pads with zeros to at least six digits: 42 gives 000042, and 1234567 stays whole because the
// width is only a minimum.
QString seis(qint64 n)
{
    return QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'));
}

// Each item shows its text and carries its code as data; generar() sends the code, so the visible
// text can change freely.
void poner_catalogo(QComboBox *c, const QList<QPair<QString, QString>> &opciones,
                    const QString &elegido)
{
    for (const auto &[texto, codigo] : opciones)
        c->addItem(texto, codigo);
    // findData answers -1 for a code the catalogue lacks, or for an empty one. The first entry is
    // chosen then, so a filled box always has a code to send.
    const int i = c->findData(elegido);
    c->setCurrentIndex(i >= 0 ? i : 0);
}

// What one stamping brings back from the provider: the stamp and the two files.
struct Timbrado
{
    cfdi::ResultadoTimbrado resultado;
    // Either file stays empty when its download fails. That does not undo the stamp: resultado.ok
    // alone decides whether the invoice exists.
    QByteArray xml;
    QByteArray pdf;
};

} // namespace

// venta_ may come back without a value. The form is still built then, with a total of zero, and
// generar() returns at once without sending.
DialogoGenerarFactura::DialogoGenerarFactura(QWidget *padre, Database &db, qint64 venta_id,
                                             std::function<QString()> empleado_getter)
    : DialogoConMarco(padre), db_(db), venta_id_(venta_id),
      empleado_getter_(std::move(empleado_getter))
{
    // Called only at the end of generar(), so a replacement set after construction takes effect.
    elegir_archivo = [](QWidget *p, const QString &titulo, const QString &ruta,
                        const QString &filtro) {
        return pedir_archivo_para_guardar(p, titulo, ruta, filtro);
    };
    // Sale and lines are read once, here. generar() invoices from these copies, so what it sends
    // is what was stored when the dialog opened.
    const VentaConDetalle leida = db_.obtener_venta(venta_id_);
    venta_ = leida.venta;
    detalle_ = leida.detalle;

    QVBoxLayout *v = armar_marco(QStringLiteral("🧾"),
                                 QStringLiteral("Generar factura — venta #") + seis(venta_id_), 460);
    v->setContentsMargins(24, 18, 24, 20);

    // Only a row marked timbrada closes the way to the form. Rows marked error or incierta leave
    // it open, and generar() asks about the uncertain ones before sending again.
    std::optional<Fila> timbre;
    for (const Fila &f : db_.cfdis_por_venta(venta_id_))
        if (f.texto(QStringLiteral("estado")) == QLatin1String("timbrada")) {
            timbre = f;
            break;
        }
    if (timbre)
        armar_timbrada(v, *timbre);
    else
        armar_formulario(v);
}

// Builds a view without a send button. The pointers of the form, estado and boton_generar among
// them, stay null here, so generar(), which reads them, belongs to the other view.
void DialogoGenerarFactura::armar_timbrada(QVBoxLayout *v, const Fila &cfdi)
{
    auto *aviso = new QLabel(QStringLiteral("⚠ Esta venta ya tiene una factura timbrada."), this);
    aviso->setWordWrap(true);
    aviso->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(QString(PELIGRO)));
    v->addWidget(aviso);
    v->addSpacing(10);
    const QString uuid = cfdi.texto(QStringLiteral("uuid"));
    const QString folio = cfdi.texto(QStringLiteral("folio"));
    // The three values go in through one arg() call, which replaces all the marks in a single
    // pass; a percent sign inside a stored value is not taken for another mark.
    datos_timbre = texto_con_rol(
        QStringLiteral("UUID: %1\nFolio: %2\nFecha: %3")
            .arg(uuid.isEmpty() ? QStringLiteral("(no disponible)") : uuid,
                 folio.isEmpty() ? QStringLiteral("-") : folio, cfdi.texto(QStringLiteral("fecha"))),
        QStringLiteral("ayuda"), this);
    // Lets the UUID be copied with the mouse, since the text tells the user to look the invoice up
    // elsewhere.
    datos_timbre->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->addWidget(datos_timbre);
    v->addSpacing(10);
    auto *ayuda = new QLabel(
        QStringLiteral("Volver a generarla crearía una segunda factura fiscal real para la misma "
                       "venta. Si necesitas cancelarla o corregirla, hazlo directamente en tu "
                       "cuenta de Facturama."),
        this);
    ayuda->setWordWrap(true);
    v->addWidget(ayuda);
    auto *fila = new QHBoxLayout;
    fila->addStretch(1);
    boton_cerrar = boton_de_dialogo(QStringLiteral("Cerrar"), QString(FONDO_ALT),
                                    QString(TEXTO_BOTON_NEUTRO), 34, this);
    connect(boton_cerrar, &QPushButton::clicked, this, &QDialog::reject);
    fila->addWidget(boton_cerrar);
    v->addSpacing(12);
    v->addLayout(fila);
}

// Fills the form from the customer of the sale, if it has one. Corrections typed here serve this
// invoice only; they are not written back to the customer.
void DialogoGenerarFactura::armar_formulario(QVBoxLayout *v)
{
    const double total = venta_ ? venta_->numero(QStringLiteral("total")) : 0.0;
    v->addWidget(texto_con_rol(QStringLiteral("Total de la venta: ") + formato_dinero(total),
                               QStringLiteral("subtitulo"), this, false));
    v->addSpacing(12);

    std::optional<Fila> cliente;
    if (venta_ && !venta_->es_nulo(QStringLiteral("cliente_id")))
        cliente = db_.obtener_cliente(venta_->entero(QStringLiteral("cliente_id")));
    // A blank field of the customer counts as missing and takes the default, just as when there is
    // no customer. A customer saved without a tax regime therefore starts at 616, and one without
    // a use at S01.
    const auto de_cliente = [&](const char *campo, const QString &por_omision) {
        const QString t = cliente ? cliente->texto(QString::fromLatin1(campo)) : QString();
        return t.isEmpty() ? por_omision : t;
    };

    auto *form = new QFormLayout;
    rfc = new QLineEdit(de_cliente("rfc", QString(cfdi::RFC_PUBLICO_GENERAL)), this);
    // The public name is only for a sale without a customer. A customer with a blank name gets an
    // empty box, so the required-field check in generar() stops the invoice instead of issuing it
    // under the wrong name.
    nombre = new QLineEdit(cliente ? de_cliente("nombre", QString())
                                   : QStringLiteral("PUBLICO EN GENERAL"),
                           this);
    regimen = new QComboBox(this);
    poner_catalogo(regimen, opciones_de_catalogo(REGIMENES_FISCALES),
                   de_cliente("regimen_fiscal", QStringLiteral("616")));
    uso = new QComboBox(this);
    poner_catalogo(uso, opciones_de_catalogo(USOS_CFDI), de_cliente("uso_cfdi", "S01"));
    codigo_postal = new QLineEdit(de_cliente("codigo_postal_fiscal", QString()), this);
    // This limits only the length; that the five characters are digits is checked in generar().
    codigo_postal->setMaxLength(5);
    // Wide enough to read "616 - Sin obligaciones fiscales"; longer names are cut at the end.
    for (QComboBox *c : {regimen, uso}) {
        // The width comes from the minimum length set next, not from the longest catalogue name,
        // which would stretch the dialog.
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(30);
    }
    form->addRow(QStringLiteral("RFC del receptor *"), rfc);
    form->addRow(QStringLiteral("Nombre o razón social *"), nombre);
    form->addRow(QStringLiteral("Régimen fiscal *"), regimen);
    form->addRow(QStringLiteral("Uso de CFDI *"), uso);
    form->addRow(QStringLiteral("Código postal fiscal *"), codigo_postal);
    v->addLayout(form);
    estado = texto_con_rol(QString(), QStringLiteral("ayuda"), this);
    v->addWidget(estado);

    auto *fila = new QHBoxLayout;
    fila->addStretch(1);
    boton_generar = boton_de_dialogo(QStringLiteral("Generar y timbrar"), QString(EXITO),
                                     QStringLiteral("white"), 34, this);
    boton_cerrar = boton_de_dialogo(QStringLiteral("Cancelar"), QString(FONDO_ALT),
                                    QString(TEXTO_BOTON_NEUTRO), 34, this);
    connect(boton_generar, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo facturar"), [this] { generar(); }));
    connect(boton_cerrar, &QPushButton::clicked, this, &QDialog::reject);
    fila->addWidget(boton_generar);
    fila->addWidget(boton_cerrar);
    v->addSpacing(12);
    v->addLayout(fila);
}

// Chooses the wording of the missing-settings messages and nothing else. A user name that is not
// among the employees counts as not an administrator.
bool DialogoGenerarFactura::es_administrador() const
{
    const QString usuario = empleado_getter_ ? empleado_getter_() : QString();
    if (usuario.isEmpty())
        return true; // no session to tell (the dialog opened by itself): the full instruction
    for (const Fila &e : db_.listar_empleados())
        if (e.texto(QStringLiteral("usuario")) == usuario)
            return e.entero(QStringLiteral("es_admin")) != 0;
    return false;
}

// Undoes what generar() sets before sending. It also follows an uncertain answer that was
// recorded: sending again is possible, but the next press finds the incierta row and asks first.
void DialogoGenerarFactura::listo_para_otro_intento()
{
    boton_generar->setEnabled(true);
    boton_generar->setText(QStringLiteral("Generar y timbrar"));
    boton_cerrar->setEnabled(true);
    estado->clear();
}

// Nothing turns the send button on again after this, so the lock lasts as long as the dialog.
// Closing has to work again, because it is the only way out left.
void DialogoGenerarFactura::bloquear(const QString &texto)
{
    boton_generar->setEnabled(false);
    boton_generar->setText(texto);
    boton_cerrar->setEnabled(true);
    estado->clear();
}

// Every return before the thread starts leaves the typed data and the buttons as they were, so the
// user can correct a field or the settings and press again.
void DialogoGenerarFactura::generar()
{
    // The wait for the provider runs an event loop inside this very call, so a second call could
    // enter before the first ends; en_vuelo_ turns it away and the sale is not sent twice.
    if (!venta_ || en_vuelo_)
        return;
    // 1. The receiver.
    const QString r_rfc = rfc->text().trimmed().toUpper();
    const QString r_nombre = nombre->text().trimmed();
    const QString r_cp = codigo_postal->text().trimmed();
    QStringList faltan;
    if (r_rfc.isEmpty())
        faltan << QStringLiteral("RFC del receptor");
    if (r_nombre.isEmpty())
        faltan << QStringLiteral("Nombre o razón social");
    if (r_cp.isEmpty())
        faltan << QStringLiteral("Código postal fiscal");
    // All the missing fields are named together, so the user does not find them one message at a
    // time.
    if (!faltan.isEmpty()) {
        showerror(QStringLiteral("Faltan datos"),
                  QStringLiteral("Todos los campos marcados con * son obligatorios. Falta: %1.")
                      .arg(faltan.join(QStringLiteral(", "))),
                  this);
        return;
    }
    // The code stays text from the box to the invoice, which keeps leading zeros: 06000 passes as
    // it is, while 6000 and 06A00 are refused.
    static const QRegularExpression cinco_digitos(QStringLiteral("^[0-9]{5}$"));
    if (!cinco_digitos.match(r_cp).hasMatch()) {
        showerror(QStringLiteral("Error"),
                  QStringLiteral("El código postal fiscal debe tener 5 dígitos."), this);
        return;
    }
    Registro receptor = Registro::object();
    receptor["rfc"] = r_rfc.toStdString();
    receptor["nombre"] = r_nombre.toStdString();
    // currentData is the bare catalogue code; currentText would send the description as well.
    receptor["uso_cfdi"] = uso->currentData().toString().toStdString();
    receptor["regimen_fiscal"] = regimen->currentData().toString().toStdString();
    receptor["codigo_postal"] = r_cp.toStdString();

    // 2. The provider's settings.
    const QString guardada = db_.get_config(QStringLiteral("config_facturacion"));
    const QString cp_tienda = db_.get_config(QStringLiteral("codigo_postal_quelmora")).trimmed();
    // Only an administrator has the settings menu: anyone else is told whom to ask.
    const bool administra = es_administrador();
    if (guardada.trimmed().isEmpty()) {
        showerror(QStringLiteral("Falta configuración"),
                  administra
                      ? QStringLiteral("Configura primero Configuración > Mi Sistema > "
                                       "Facturación (CFDI) con tus credenciales de Facturama.")
                      : QStringLiteral("La facturación todavía no está configurada. Pide a un "
                                       "administrador que capture las credenciales de Facturama "
                                       "en Configuración > Mi Sistema > Facturación (CFDI)."),
                  this);
        return;
    }
    if (cp_tienda.isEmpty()) {
        showerror(QStringLiteral("Falta configuración"),
                  administra
                      ? QStringLiteral("Falta el código postal del establecimiento — captúralo "
                                       "en Configuración > Mi Sistema > Modificar información "
                                       "de tienda.")
                      : QStringLiteral("Falta el código postal del establecimiento. Pide a un "
                                       "administrador que lo capture en Configuración > Mi "
                                       "Sistema > Modificar información de tienda."),
                  this);
        return;
    }
    // With exceptions off, malformed text gives a discarded value instead of throwing. Well-formed
    // text that is not an object, such as a list or a number, is refused too, because the settings
    // are read by field name.
    const Registro config = Registro::parse(guardada.toStdString(), nullptr, false);
    if (config.is_discarded() || !config.is_object()) {
        showerror(QStringLiteral("Error"),
                  QStringLiteral("La configuración de facturación es inválida. Vuelve a "
                                 "configurarla."),
                  this);
        return;
    }
    const QString usuario = texto_de(config, "usuario");
    QString contrasena = texto_de(config, "contrasena");
    if (!contrasena.isEmpty())
        contrasena = seguridad::descifrar_texto(contrasena);
    // Settings that lack this flag count as the test environment, so a forgotten field does not
    // lead to a real fiscal invoice.
    const bool sandbox = bandera_de(config, "sandbox", true);

    // An earlier attempt whose answer was lost may have been stamped.
    for (const Fila &f : db_.cfdis_por_venta(venta_id_)) {
        if (f.texto(QStringLiteral("estado")) != QLatin1String("incierta"))
            continue;
        if (!askyesno(QStringLiteral("Timbrado sin confirmar"),
                      QStringLiteral("El intento del %1 se envió al PAC y no llegó su respuesta: "
                                     "la factura pudo haberse timbrado.\n\nRevisa en tu cuenta de "
                                     "Facturama que no exista antes de seguir.\n\n¿Timbrar de "
                                     "nuevo esta venta?")
                          .arg(f.texto(QStringLiteral("fecha"))),
                      this, false))
            return;
        // One yes covers every uncertain attempt of the sale: the question sends the user to look
        // for any existing invoice, and repeating it for each row would add nothing.
        break;
    }
    // A stamp of this session that could not be written down leaves no row to find above.
    if (const std::optional<QString> nota = timbres_sin_registro::de_la_venta(venta_id_)) {
        if (!askyesno(QStringLiteral("Timbrado sin registro"),
                      *nota + QStringLiteral("\n\nRevisa en tu cuenta de Facturama que la factura "
                                             "no exista antes de seguir.\n\n¿Timbrar de nuevo "
                                             "esta venta?"),
                      this, false))
            return;
    }

    // 3. and 4. The invoice from the stored lines.
    QList<Registro> items;
    // Amounts are copied from the stored line and not worked out again from price and quantity, so
    // the invoice follows what was charged.
    for (const Fila &l : detalle_) {
        Registro it = Registro::object();
        it["descripcion"] = l.texto(QStringLiteral("nombre_producto")).toStdString();
        it["cantidad"] = l.numero(QStringLiteral("cantidad"));
        it["precio_unitario"] = l.numero(QStringLiteral("precio_unitario"));
        it["subtotal"] = l.numero(QStringLiteral("subtotal"));
        // The tax codes come from the product as it is today, reached through its variant. A line
        // without a variant, or whose variant or product is gone, carries no codes; the store's
        // default codes travel in emisor.
        if (!l.es_nulo(QStringLiteral("variante_id"))) {
            const auto var = db_.obtener_variante(l.entero(QStringLiteral("variante_id")));
            const auto prod =
                var ? db_.obtener_producto(var->entero(QStringLiteral("producto_id"))) : std::nullopt;
            if (prod) {
                it["clave_prod_serv"] = prod->texto(QStringLiteral("clave_prod_serv")).toStdString();
                it["clave_unidad"] = prod->texto(QStringLiteral("clave_unidad")).toStdString();
            }
        }
        items << it;
    }
    Registro emisor = Registro::object();
    emisor["codigo_postal"] = cp_tienda.toStdString();
    emisor["regimen_fiscal"] =
        db_.get_config(QStringLiteral("regimen_fiscal_quelmora")).trimmed().toStdString();
    emisor["clave_prod_serv"] =
        db_.get_config(QStringLiteral("clave_prod_serv_default")).trimmed().toStdString();
    emisor["clave_unidad"] =
        db_.get_config(QStringLiteral("clave_unidad_default")).trimmed().toStdString();
    const auto [forma, metodo] =
        cfdi::forma_y_metodo_de_pago(venta_->texto(QStringLiteral("metodo_pago")));
    const Registro factura = cfdi::construir_cfdi(emisor, receptor, items, forma, metodo);

    // 5. and 6. Off the interface thread; the dialog stays up and cannot be closed meanwhile.
    boton_generar->setEnabled(false);
    boton_generar->setText(QStringLiteral("Timbrando..."));
    boton_cerrar->setEnabled(false);
    estado->setText(QStringLiteral("Enviando al PAC, un momento..."));
    // Read before sending, so the record names whoever was at the counter when the button was
    // pressed.
    const QString empleado = empleado_getter_ ? empleado_getter_() : QString();
    // Must be set before the event loop starts, since reject() and closeEvent() consult it while
    // the loop runs.
    en_vuelo_ = true;
    Timbrado t;
    // The thread writes into t, a local of this function, and copies everything else. That holds
    // only because nobody reads t, and this function does not return, before wait() is over. The
    // database is not touched from the thread.
    QThread *hilo = QThread::create([&t, factura, usuario, contrasena, sandbox] {
        t.resultado = cfdi::timbrar_cfdi(factura, usuario, contrasena, sandbox);
        // The files are requested by the Id of the stamp. An answer that is ok but has no Id still
        // counts as stamped, just without files.
        if (!t.resultado.ok || !t.resultado.respuesta.contains("Id"))
            return;
        const Registro &id = t.resultado.respuesta["Id"];
        const QString cfdi_id = texto_tal_cual(id);
        const auto xml = cfdi::descargar_representacion(cfdi_id, QStringLiteral("xml"), usuario,
                                                        contrasena, sandbox);
        // A failed download is passed over in silence: the invoice already exists, and reporting a
        // failure here would invite a second stamping.
        if (xml.first)
            t.xml = xml.second;
        const auto pdf = cfdi::descargar_representacion(cfdi_id, QStringLiteral("pdf"), usuario,
                                                        contrasena, sandbox);
        if (pdf.first)
            t.pdf = pdf.second;
    });
    QEventLoop espera;
    // The signal crosses threads, so it is queued and delivered inside exec(). Connected before
    // start(), it is not missed even if the thread ends at once.
    connect(hilo, &QThread::finished, &espera, &QEventLoop::quit);
    hilo->start();
    // Painting and timers go on while keys and clicks are held back, so the form cannot be edited
    // during the sending.
    espera.exec(QEventLoop::ExcludeUserInputEvents);
    // finished is emitted shortly before the thread has really ended, and deleting a QThread that
    // still runs aborts the program.
    hilo->wait();
    delete hilo;
    en_vuelo_ = false;

    // What the invoice adds up to, not the sale's total rounded to whole pesos.
    const double total = cfdi::total_del_cfdi(factura);
    // 7. A refused, failed or uncertain stamping.
    if (!t.resultado.ok) {
        QString mensaje = texto_de(t.resultado.respuesta, "error");
        if (mensaje.isEmpty())
            mensaje = QStringLiteral("Error desconocido");
        // The two states differ in what follows: incierta makes the next attempt ask first, while
        // error lets it go straight through, since a refusal left no invoice.
        const QString que = t.resultado.incierto ? QStringLiteral("incierta")
                                                 : QStringLiteral("error");
        try {
            // The five empty values are the UUID, series, folio, XML and PDF, which an attempt
            // without a confirmed stamp does not have.
            db_.registrar_cfdi(venta_id_, que, r_rfc, r_nombre, total, {}, {}, {}, {}, {},
                               mensaje, empleado);
        } catch (const std::exception &e) {
            // A refusal stamped nothing, and the message below tells it. A doubt that cannot be
            // written down must not be forgotten: the invoice may exist.
            if (t.resultado.incierto) {
                const QString nota =
                    QStringLiteral("Un intento de timbrar esta venta se envió al PAC y no llegó su "
                                   "respuesta: la factura pudo haberse timbrado. No se pudo "
                                   "guardar el registro local de ese intento.");
                // The lock below covers only this dialog. The note is what a later dialog for the
                // same sale finds through de_la_venta().
                timbres_sin_registro::anotar(venta_id_, nota);
                bloquear(QStringLiteral("Pudo timbrarse — no reintentar"));
                showerror(QStringLiteral("⚠ Timbrado sin confirmar y sin registro"),
                          QStringLiteral("%1\n%2\n\nEl PAC respondió: %3\n\nNO vuelvas a "
                                         "generar la factura para esta venta sin revisar antes en "
                                         "tu cuenta de Facturama si ya existe.")
                              .arg(nota, QString::fromUtf8(e.what()), mensaje),
                          this);
                return;
            }
        }
        // Reached by a refusal, recorded or not, and by an uncertain answer that was recorded;
        // only an unrecorded doubt has returned above.
        listo_para_otro_intento();
        showerror(t.resultado.incierto ? QStringLiteral("Timbrado sin confirmar")
                                       : QStringLiteral("Error al timbrar"),
                  mensaje, this);
        return;
    }

    // 8. to 10. The stamp and its record.
    const Registro &resp = t.resultado.respuesta;
    QString uuid;
    // Each level is checked before it is opened, because reading a missing key of a constant JSON
    // object is undefined. An answer without a UUID is still a stamp: the record gets an empty
    // text and the messages say it is not available.
    if (resp.contains("Complement") && resp["Complement"].is_object() &&
        resp["Complement"].contains("TaxStamp") && resp["Complement"]["TaxStamp"].is_object())
        uuid = texto_de(resp["Complement"]["TaxStamp"], "Uuid");
    const QString uuid_texto = uuid.isEmpty() ? QStringLiteral("(no disponible)") : uuid;
    try {
        // The XML is kept as text. The PDF is binary, so it is stored in Base64, which grows it by
        // a third: 300 bytes become 400 characters.
        db_.registrar_cfdi(venta_id_, QStringLiteral("timbrada"), r_rfc, r_nombre, total, uuid,
                           texto_de(resp, "Serie"), texto_de(resp, "Folio"),
                           QString::fromUtf8(t.xml),
                           t.pdf.isEmpty() ? QString() : QString::fromLatin1(t.pdf.toBase64()),
                           {}, empleado);
    } catch (const std::exception &e) {
        // 11. Stamped but not recorded: never again for this sale.
        timbres_sin_registro::anotar(
            venta_id_, QStringLiteral("Esta venta ya se timbró (UUID: %1) y no se pudo guardar el "
                                      "registro local.")
                           .arg(uuid_texto));
        bloquear(QStringLiteral("Ya se timbró — no reintentar"));
        showerror(QStringLiteral("⚠ Se timbró pero no se guardó localmente"),
                  QStringLiteral("La factura SÍ se timbró correctamente con el PAC (UUID: %1), "
                                 "pero no se pudo guardar el registro local:\n%2\n\nNO vuelvas a "
                                 "generar la factura para esta venta — ya existe. Anota este UUID "
                                 "y contacta a soporte.")
                      .arg(uuid_texto, texto_del_error(e)),
                  this);
        return;
    }

    // 12. Done: the PDF, if any, and the confirmation.
    listo_para_otro_intento();
    // Turns true only when the stamp was both given and recorded; the locked paths above leave it
    // false.
    timbrada = true;
    if (!t.pdf.isEmpty()) {
        // Created beforehand so that the save dialog can open in the folder the first time as
        // well.
        QDir().mkpath(rutas::FACTURAS_DIR());
        const QString ruta = elegir_archivo(
            this, QStringLiteral("Guardar factura"),
            QDir(rutas::FACTURAS_DIR()).filePath(QStringLiteral("factura_venta_") + seis(venta_id_) +
                                          QStringLiteral(".pdf")),
            QStringLiteral("PDF (*.pdf)"));
        // An empty path means the user cancelled. Nothing is lost, since the PDF is already in the
        // sale's record.
        if (!ruta.isEmpty()) {
            QSaveFile f(ruta);
            // QSaveFile writes to a temporary file and puts it in place at commit(), so a full
            // disk or a short write leaves an existing file untouched. A failure only warns; the
            // confirmation still follows because the invoice stands.
            if (!f.open(QIODevice::WriteOnly) || f.write(t.pdf) != t.pdf.size() || !f.commit())
                showerror(QStringLiteral("No se pudo guardar el PDF"),
                          QStringLiteral("La factura quedó timbrada y guardada en el sistema, "
                                         "pero no se pudo escribir el archivo:\n%1")
                              .arg(f.errorString()),
                          this);
        }
    }
    showinfo(QStringLiteral("Factura timbrada"),
             QStringLiteral("La factura se timbró correctamente.\nUUID: ") + uuid_texto, this);
    accept();
}

// Escape and the cancel button arrive here. Closing in mid-flight would end the dialog while
// generar() is still waiting to use its widgets.
void DialogoGenerarFactura::reject()
{
    if (en_vuelo_)
        return;
    DialogoConMarco::reject();
}

// The window's own close button comes through here, so it needs the same guard as reject().
void DialogoGenerarFactura::closeEvent(QCloseEvent *evento)
{
    if (en_vuelo_) {
        evento->ignore();
        return;
    }
    DialogoConMarco::closeEvent(evento);
}
