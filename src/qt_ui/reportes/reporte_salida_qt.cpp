/*
 * Shows a finished report sheet in a modal preview and carries it out to a printer, a PDF file, a
 * mail or a WhatsApp chat. mostrar_reporte runs DialogoReporte, whose buttons each start one way
 * out: printing goes through the configured printer list, mail through a dialog that sends PDF
 * bytes, and WhatsApp through a dialog that first saves the PDF and then opens a link. guardar_pdf
 * is shared by the export button and the WhatsApp dialog. The dialogs get their frame from marco
 * and read or remember settings through the Database reference they are given. Small helpers clean
 * file names, phone numbers and link text before these reach the file system or the browser.
 */
#include "qt_ui/reportes/reporte_salida_qt.h"

#include "database/database.h"
#include "database/utilidades.h"
#include "nucleo/errores.h"
#include "nucleo/paleta.h"
#include "nucleo/rutas.h"
#include "qt_ui/kit/a_salvo_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/iconos_qt.h"
#include "qt_ui/kit/marco_dialogo_qt.h"
#include "qt_ui/kit/pantalla_qt.h"
#include "reportes/correo.h"
#include "reportes/salida_reporte.h"
#include "tienda/seguridad.h"

#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace {

// The sheet at one pixel per screen pixel; only the part in view is painted, so a report of
// any length previews without a picture of its whole height in memory.
class VistaHoja : public QWidget
{
public:
    // Keeps a reference to the sheet, not a copy, so the sheet must live as long as this widget
    // can still be painted. The size is fixed once here from the sheet's own width and height,
    // which is what lets the scroll area around it work out its scroll range.
    VistaHoja(const HojaReporte &hoja, QWidget *padre) : QWidget(padre), hoja_(hoja)
    {
        setFixedSize(hoja.ancho(), hoja.alto());
        // Tells Qt not to clear the background before a paint. paintEvent must therefore cover the
        // whole exposed rectangle itself, which its white fill does; without that fill, stale
        // pixels could show wherever the sheet draws nothing.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *evento) override
    {
        QPainter p(this);
        p.fillRect(evento->rect(), Qt::white);
        // The exposed rectangle goes along to the sheet so that it can limit its drawing to that
        // strip. When the user scrolls a long report, the rectangle is usually just the newly
        // revealed band.
        hoja_.pintar(p, evento->rect());
    }

private:
    const HojaReporte &hoja_;
};

QPushButton *boton(const QString &texto, const QString &fondo, QWidget *padre,
                   const QString &color_texto = QStringLiteral("white"))
{
    QPushButton *b = boton_de_dialogo(texto, fondo, color_texto, 36, padre);
    // A shared minimum keeps short labels such as "Cerrar" as wide as their neighbours. It is only
    // a lower bound, and a caller may raise it afterwards, as the mail dialog does for a long
    // address.
    b->setMinimumWidth(130);
    return b;
}

QPushButton *boton_neutro(const QString &texto, QWidget *padre)
{
    return boton(texto, QString(FONDO_ALT), padre, QString(TEXTO_BOTON_NEUTRO));
}

// The column of the four dialogs: header on top, the body below with its margins.
QVBoxLayout *marco(QDialog *d, const QString &emoji_ventana, const QString &emoji,
                   const QString &titulo, int ancho_minimo, bool verde = false)
{
    d->setWindowTitle(titulo);
    poner_icono_ventana(d, emoji_ventana);
    d->setModal(true);
    d->setMinimumWidth(ancho_minimo);
    // The style sheet is taken from the parent widget so the dialog looks like the window that
    // opened it.
    d->setStyleSheet(hoja_de(d->parentWidget()));
    // Building the layout with the dialog as parent installs it as the dialog's layout, and Qt
    // accepts just one per widget. Call marco once, before adding other content, and put that
    // content in the returned layout.
    auto *capa = new QVBoxLayout(d);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(0);
    QLabel *cab = encabezado_de_dialogo(emoji, titulo, d);
    if (verde) {
        // With its object name cleared, the label no longer matches style rules that select it by
        // name, so the green style set next is not mixed with the usual header look.
        cab->setObjectName(QString());
        cab->setStyleSheet(QStringLiteral("background: %1; color: white; font-size: 14pt; "
                                          "font-weight: 600; padding: 18px 24px;")
                               .arg(VERDE_WHATSAPP));
    }
    capa->addWidget(cab);
    // The inner layout carries the margins while the outer one has none, so the header reaches the
    // window edges. Adding it to the outer layout hands over ownership, so callers must not delete
    // the pointer they get back.
    auto *cuerpo = new QVBoxLayout();
    cuerpo->setContentsMargins(24, 18, 24, 20);
    capa->addLayout(cuerpo);
    return cuerpo;
}

} // namespace

QString sello_de_tiempo()
{
    // Year, month, day, then hour and minute on the 24-hour clock, so names sort by time as plain
    // text; a report made at 2:05 in the afternoon ends in _1405. Seconds are left out, so two
    // calls within the same minute return the same stamp.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmm"));
}

QString nombre_negocio(Database &db)
{
    // Only an empty setting falls back to the default name; a value made of spaces is returned as
    // it is, since nothing is trimmed here.
    const QString n = db.get_config(QStringLiteral("nombre_quelmora"));
    return n.isEmpty() ? QStringLiteral("Mi Tienda") : n;
}

std::optional<QString> logo_del_reporte(Database &db)
{
    // A logo that cannot be found or read is left out of the report; it never stops it.
    try {
        return utilidades::ruta_del_logo(db);
    } catch (...) {
        return std::nullopt;
    }
}

QString normalizar_numero_whatsapp(const QString &numero)
{
    // Keeps the ASCII digits in their order and drops the rest, including plus signs, spaces,
    // brackets and digits of other scripts. "+52 1 55-00" becomes "5215500", and text without
    // digits gives an empty string, so callers have to check the length.
    QString d;
    for (QChar c : numero)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            d += c;
    return d;
}

QString nombre_de_archivo_seguro(const QString &nombre_sugerido)
{
    // Turns a suggested name into a single file name that cannot point to another folder. The
    // steps depend on their order: separators and control characters become underscores first,
    // then dots are collapsed, then leading dots and spaces go, and the extension is settled last.
    // "..\ventas" passes through ".._ventas" and "._ventas" to "_ventas" and ends as
    // "_ventas.pdf".
    QString n = nombre_sugerido;
    static const QString prohibidos = QStringLiteral("/\\:*?\"<>|\r\n\t");
    for (QChar &c : n)
        if (prohibidos.contains(c) || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    // One pass is not enough, because a replacement can leave a new pair behind: "..." becomes
    // ".." and only the second round brings it down to ".". Each round shortens the text, so the
    // loop ends.
    while (n.contains(QLatin1String("..")))
        n.replace(QLatin1String(".."), QLatin1String("."));
    while (n.startsWith(QLatin1Char('.')) || n.startsWith(QLatin1Char(' ')))
        n.remove(0, 1);
    // A name made only of dots and spaces is empty by now and gets a fixed name instead. "..."
    // shrinks to ".", loses that dot and comes out as "reporte.pdf".
    if (n.isEmpty() || n.compare(QLatin1String(".pdf"), Qt::CaseInsensitive) == 0)
        n = QStringLiteral("reporte.pdf");
    // The comparison ignores case, so "Ventas.PDF" keeps its own ending and does not become
    // "Ventas.PDF.pdf".
    if (!n.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        n += QStringLiteral(".pdf");
    return n;
}

QString enlace_whatsapp(const QString &digitos, const QString &mensaje)
{
    // Letters, digits and "-._~/" stay; everything else is percent-encoded as UTF-8.
    const QByteArray texto = QUrl::toPercentEncoding(mensaje, QByteArrayLiteral("/"));
    // The number goes into the path and the message into the text parameter, so digitos must
    // already be normalised; it is inserted without encoding. The message "Hola, tienda" arrives
    // as "Hola%2C%20tienda". The encoded bytes are plain ASCII, which makes the Latin-1 conversion
    // lossless.
    return QStringLiteral("https://") + QString(HOST_WHATSAPP) + QLatin1Char('/') + digitos
           + QStringLiteral("?text=") + QString::fromLatin1(texto);
}

std::function<bool(const QUrl &)> &abridor_de_enlaces()
{
    // A function-local static, built on the first call and handed out by reference. Assigning to
    // the returned reference replaces the opener for every later call in the program, which lets a
    // caller catch links without starting a browser.
    static std::function<bool(const QUrl &)> abrir = [](const QUrl &url) {
        return QDesktopServices::openUrl(url);
    };
    return abrir;
}

QPixmap pixmap_de(const QImage &imagen)
{
    // When the image already has the wanted format, the conversion can return the same shared
    // data. The explicit copy detaches it, so the pixmap does not rest on a pixel buffer the
    // caller may own and release.
    return QPixmap::fromImage(imagen.convertToFormat(QImage::Format_RGBA8888).copy());
}

std::optional<QString> guardar_pdf(const HojaReporte &hoja, QWidget *padre,
                                   const QString &nombre_sugerido)
{
    // Returns the path only once the PDF has been written. An empty result covers both a cancelled
    // file dialog, which stays silent, and a failed write, which has already been explained in a
    // box, so callers simply stop and show nothing more.
    const QString carpeta = rutas::REPORTES_DIR();
    QDir().mkpath(carpeta);
    // The suggested name is cleaned before it is joined to the folder, so a separator inside it
    // cannot change where the dialog starts. The user may still choose a different folder or name
    // there.
    const QString inicio = QDir(carpeta).filePath(nombre_de_archivo_seguro(nombre_sugerido));
    const QString ruta = pedir_archivo_para_guardar(padre, QStringLiteral("Guardar reporte"),
                                                   inicio, QString(FILTRO_PDF));
    if (ruta.isEmpty())
        return std::nullopt;
    const Resultado<QString> r = guardar_pdf_en(hoja, ruta);
    if (!r.ok) {
        showerror(QStringLiteral("No se pudo guardar"),
                  QStringLiteral("No se pudo guardar el PDF en:\n%1\n\nVerifica que el archivo no "
                                 "esté abierto en otro programa y que la carpeta sea accesible."
                                 "\n\nDetalle: %2")
                      .arg(ruta, r.mensaje),
                  padre);
        return std::nullopt;
    }
    return ruta;
}

void mostrar_reporte(QWidget *padre, Database &db, const HojaReporte &hoja,
                     const QString &nombre_sugerido, bool mostrar_acciones)
{
    // exec blocks until the dialog closes, so the sheet and the database need to outlive only this
    // call.
    DialogoReporte d(padre, db, hoja, nombre_sugerido, mostrar_acciones);
    d.exec();
}

void mostrar_reporte(QWidget *padre, Database &db, const QImage &imagen,
                     const QString &nombre_sugerido, bool mostrar_acciones)
{
    // The sheet built from the image is a temporary that lives until the whole call expression
    // ends. That is long enough because the other overload returns only after the preview has
    // closed; a non-blocking preview would need to own its sheet.
    mostrar_reporte(padre, db, HojaReporte::de_imagen(imagen), nombre_sugerido, mostrar_acciones);
}

// ---- Preview ------------------------------------------------------------------------------

DialogoReporte::DialogoReporte(QWidget *padre, Database &db, const HojaReporte &hoja,
                               const QString &nombre_sugerido, bool mostrar_acciones)
    : DialogoQueCabe(padre)
    , db_(db)
    , hoja_(hoja)
    , nombre_sugerido_(nombre_sugerido)
{
    QVBoxLayout *cuerpo = marco(this, QStringLiteral("📊"), QStringLiteral("📊"),
                                QStringLiteral("Vista previa del reporte"), 0);
    // Undoes the usual body margins so the grey preview area reaches the window edges; the button
    // row sets its own margins further down.
    cuerpo->setContentsMargins(0, 0, 0, 0);

    auto *fondo = new QWidget(this);
    fondo->setStyleSheet(QStringLiteral("background: #dddddd;"));
    auto *capa_fondo = new QVBoxLayout(fondo);
    capa_fondo->setContentsMargins(10, 10, 10, 10);
    capa_fondo->addWidget(new VistaHoja(hoja_, fondo), 0, Qt::AlignHCenter | Qt::AlignTop);
    auto *area = new QScrollArea(this);
    area->setObjectName(QStringLiteral("area_reporte"));
    area->setWidget(fondo);
    // Lets the grey background grow to fill the viewport, so a sheet narrower than the window
    // stays centred at the top. The sheet itself has a fixed size and is scrolled, not squeezed,
    // when it is larger.
    area->setWidgetResizable(true);
    area->setStyleSheet(QStringLiteral("QScrollArea { background: #dddddd; border: none; }"));
    cuerpo->addWidget(area, 1);

    auto *fila = new QHBoxLayout();
    fila->setContentsMargins(16, 10, 16, 12);
    fila->addStretch();
    // Without the actions the dialog is a plain viewer and only the close button is created. Each
    // action runs inside a_salvo with its own failure title, so the handlers can let exceptions
    // out instead of catching each one.
    if (mostrar_acciones) {
        QPushButton *imprimir = boton(QStringLiteral("🖨 Imprimir"), PRIMARIO(), this);
        QPushButton *pdf = boton(QStringLiteral("Exportar PDF"), QString(EXITO), this);
        QPushButton *correo = boton(QStringLiteral("✉ Enviar por correo"), PRIMARIO_OSCURO(), this);
        QPushButton *wa = boton(QStringLiteral("💬 WhatsApp"), QString(VERDE_WHATSAPP), this);
        connect(imprimir, &QPushButton::clicked, this,
                a_salvo(this, QStringLiteral("No se pudo imprimir"), [this] { this->imprimir(); }));
        connect(pdf, &QPushButton::clicked, this,
                a_salvo(this, QStringLiteral("No se pudo exportar"), [this] { exportar_pdf(); }));
        connect(
            correo, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo enviar"), [this] { enviar_por_correo(); }));
        connect(
            wa, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo enviar"), [this] { enviar_por_whatsapp(); }));
        for (QPushButton *b : {imprimir, pdf, correo, wa})
            fila->addWidget(b);
    }
    QPushButton *cerrar = boton_neutro(QStringLiteral("Cerrar"), this);
    connect(cerrar, &QPushButton::clicked, this, &QDialog::reject);
    fila->addWidget(cerrar);
    fila->addStretch();
    cuerpo->addLayout(fila);

    // Sixty pixels beyond the sheet cover the two 10-pixel margins and leave 40 to spare, with a
    // ceiling of 1300. A sheet 800 wide opens at 860, while one 1600 wide opens at 1300 and
    // scrolls sideways.
    resize(std::min(hoja_.ancho() + 60, 1300), 700);
    encajar_en_la_pantalla(this);
}

QByteArray DialogoReporte::bytes_pdf() const
{
    return bytes_pdf_de(hoja_);
}

void DialogoReporte::enviar_a_imprimir(const QString &nombre_impresora)
{
    // An empty printer name stands for the system's default printer, which is what imprimir passes
    // when none is configured. The result carries a message on success as well as on failure, and
    // only the kind of box differs.
    const Resultado<bool> r = imprimir_reporte(hoja_, nombre_impresora);
    if (r.ok)
        showinfo(QStringLiteral("Impresión"), r.mensaje, this);
    else
        showerror(QStringLiteral("Error al imprimir"), r.mensaje, this);
}

void DialogoReporte::imprimir()
{
    // The number of configured printers decides the path: none asks whether to use the system
    // default, one prints straight away, and more open the choice dialog. A failed read is
    // reported and ends here, so it is not mistaken for an empty list.
    Filas impresoras;
    try {
        impresoras = db_.listar_impresoras();
    } catch (const std::exception &e) {
        showerror(QStringLiteral("Error al imprimir"), texto_del_error(e), this);
        return;
    }
    if (impresoras.isEmpty()) {
        if (askyesno(QStringLiteral("Sin impresoras configuradas"),
                     QStringLiteral("No has configurado ninguna impresora todavía.\n"
                                    "¿Intentar imprimir con la impresora predeterminada del sistema?"),
                     this))
            enviar_a_imprimir(QString());
        return;
    }
    if (impresoras.size() == 1) {
        enviar_a_imprimir(impresoras.front().texto(QStringLiteral("nombre_sistema")));
        return;
    }
    QList<QVariantMap> filas;
    for (const Fila &f : impresoras)
        filas.append(f.a_mapa());
    DialogoElegirImpresora d(this, filas);
    // Closing or cancelling the choice dialog prints nothing. The optional is tested before it is
    // dereferenced, as it holds a value only after a printer was confirmed.
    if (d.exec() == QDialog::Accepted && d.elegida)
        enviar_a_imprimir(*d.elegida);
}

void DialogoReporte::exportar_pdf()
{
    if (const std::optional<QString> ruta = guardar_pdf(hoja_, this, nombre_sugerido_))
        showinfo(QStringLiteral("Guardado"), QStringLiteral("Reporte exportado en:\n") + *ruta, this);
}

void DialogoReporte::enviar_por_correo()
{
    // Checks only that some mail setting exists, so the user is not made to fill in a form that
    // cannot be sent. Whether the setting can be parsed is checked later, in config_de_correo.
    if (db_.get_config(QStringLiteral("config_correo")).trimmed().isEmpty()) {
        showwarning(QStringLiteral("Correo no configurado"),
                    QStringLiteral("Todavía no has configurado una cuenta de correo.\n"
                                   "Ve a Configuración > Mi Sistema > Correo… para agregarla."),
                    this);
        return;
    }
    // The PDF is produced once, before the dialog opens, and a retry after a failed send uses
    // those same bytes.
    DialogoEnviarCorreo d(this, db_, bytes_pdf(), nombre_sugerido_);
    d.exec();
}

void DialogoReporte::enviar_por_whatsapp()
{
    // This dialog receives the sheet instead of PDF bytes, because guardar_pdf writes the file
    // itself once the user has picked a path.
    DialogoEnviarWhatsapp d(this, db_, hoja_, nombre_sugerido_);
    d.exec();
}

// ---- Printer choice ---------------------------------------------------------------------

DialogoElegirImpresora::DialogoElegirImpresora(QWidget *padre, const QList<QVariantMap> &impresoras)
    : DialogoQueCabe(padre)
{
    QVBoxLayout *cuerpo = marco(this, QStringLiteral("🖨"), QStringLiteral("🖨"),
                                QStringLiteral("Elegir impresora"), 420);
    cuerpo->addWidget(texto_con_rol(QStringLiteral("¿Con qué impresora quieres imprimir?"),
                                    QStringLiteral("etiqueta"), this));
    lista_ = new QComboBox(this);
    // Holds the index of the first printer marked as default, with -1 meaning none so far. For
    // marks 0, 1, 1 the second item sets it to 2 - 1 = 1 and the third is ignored. If none is
    // marked, the maximum with 0 selects the first entry.
    int preferida = -1;
    for (const QVariantMap &i : impresoras) {
        // The alias is there for the user to read; the system name travels as the item's data, and
        // that is the value handed on for printing.
        lista_->addItem(i.value("alias").toString() + QStringLiteral(" (")
                            + i.value("nombre_sistema").toString() + QStringLiteral(")"),
                        i.value("nombre_sistema").toString());
        if (preferida < 0 && i.value("predeterminada").toInt() != 0)
            preferida = lista_->count() - 1;
    }
    lista_->setCurrentIndex(std::max(0, preferida));
    cuerpo->addWidget(lista_);
    auto *fila = new QHBoxLayout();
    fila->addStretch();
    QPushButton *imprimir = boton(QStringLiteral("Imprimir"), PRIMARIO(), this);
    QPushButton *cancelar = boton_neutro(QStringLiteral("Cancelar"), this);
    connect(imprimir, &QPushButton::clicked, this, [this] {
        // An empty combo box has no current index, so the click is ignored instead of accepting
        // with an empty name, which would mean the system default further on.
        if (lista_->currentIndex() < 0)
            return;
        elegida = lista_->currentData().toString();
        accept();
    });
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    fila->addWidget(imprimir);
    fila->addWidget(cancelar);
    cuerpo->addSpacing(12);
    cuerpo->addLayout(fila);
    adjustSize();
    encajar_en_la_pantalla(this);
}

// ---- Mail -------------------------------------------------------------------------------

DialogoEnviarCorreo::DialogoEnviarCorreo(QWidget *padre, Database &db, const QByteArray &datos_pdf,
                                         const QString &nombre_sugerido)
    : DialogoQueCabe(padre)
    , db_(db)
    , datos_pdf_(datos_pdf)
    , nombre_sugerido_(nombre_sugerido)
{
    QVBoxLayout *cuerpo = marco(this, QStringLiteral("📧"), QStringLiteral("✉"),
                                QStringLiteral("Enviar por correo"), 480);
    cuerpo->addWidget(texto_con_rol(QStringLiteral("Para (correo del destinatario) *"),
                                    QStringLiteral("etiqueta"), this));
    para_ = new QLineEdit(db.get_config(QStringLiteral("ultimo_correo_destinatario")), this);
    cuerpo->addWidget(para_);
    const QString de_la_tienda = db.get_config(QStringLiteral("correo_quelmora")).trimmed();
    if (!de_la_tienda.isEmpty()) {
        QPushButton *usar = boton(QStringLiteral("📩 Usar el correo de la tienda (") + de_la_tienda
                                      + QStringLiteral(")"),
                                  QString(FONDO_ALT), this, QStringLiteral("#555555"));
        // A long address must show whole: the centred text would lose both ends.
        usar->ensurePolished();
        usar->setMinimumWidth(usar->fontMetrics().horizontalAdvance(usar->text()) + 48);
        // The address is captured by value because the local variable is gone by the time the
        // button is clicked.
        connect(usar, &QPushButton::clicked, this, [this, de_la_tienda] { para_->setText(de_la_tienda); });
        cuerpo->addWidget(usar);
    }
    cuerpo->addSpacing(8);
    cuerpo->addWidget(texto_con_rol(QStringLiteral("Asunto"), QStringLiteral("etiqueta"), this));
    // Builds a readable subject from the file name: "reporte_ventas.pdf" loses its last four
    // characters and its underscores, giving "Tienda — reporte ventas". The attachment keeps the
    // name as it was passed in.
    QString base = nombre_sugerido;
    if (base.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        base.chop(4);
    asunto_ = new QLineEdit(QStringLiteral("Tienda — ") + base.replace(QLatin1Char('_'), QLatin1Char(' ')),
                            this);
    cuerpo->addWidget(asunto_);
    cuerpo->addSpacing(8);
    cuerpo->addWidget(texto_con_rol(QStringLiteral("Mensaje"), QStringLiteral("etiqueta"), this));
    mensaje_ = new QPlainTextEdit(QStringLiteral("Te comparto el reporte adjunto en PDF."), this);
    mensaje_->setFixedHeight(110);
    cuerpo->addWidget(mensaje_);
    auto *fila = new QHBoxLayout();
    fila->addStretch();
    boton_enviar_ = boton(QStringLiteral("Enviar"), QString(EXITO), this);
    QPushButton *cancelar = boton_neutro(QStringLiteral("Cancelar"), this);
    connect(boton_enviar_, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo enviar"), [this] { enviar(); }));
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    fila->addWidget(boton_enviar_);
    fila->addWidget(cancelar);
    cuerpo->addSpacing(12);
    cuerpo->addLayout(fila);
    adjustSize();
    encajar_en_la_pantalla(this);
}

namespace {

// What was typed is kept for next time as a convenience: the mail has gone out (the PDF is saved)
// whatever happens here, so a failure is only added to the box that says so.
QString recordar(Database &db, const QString &clave, const QString &valor)
{
    // Returns an empty string on success and a ready-made paragraph on failure, so callers can
    // append the result to their message without testing it. No exception from set_config gets
    // out, whatever its type.
    try {
        db.set_config(clave, valor);
        return QString();
    } catch (...) {
        return QStringLiteral("\n\nNo se pudo recordar para la próxima vez: %1")
            .arg(texto_de_la_falla(std::current_exception()));
    }
}

} // namespace

std::optional<Registro> DialogoEnviarCorreo::config_de_correo()
{
    // A setting that cannot be read is not "invalid": the failure leaves here and the button
    // says why.
    Registro config =
        Registro::parse(a_std(db_.get_config(QStringLiteral("config_correo"))), nullptr, false);
    if (!config.is_object()) {
        showerror(QStringLiteral("Error"),
                  QStringLiteral("La configuración de correo es inválida. Vuelve a configurarla en "
                                 "Configuración > Mi Sistema > Correo…"),
                  this);
        return std::nullopt;
    }
    const QString guardada = texto_de(config, "contrasena");
    // Decryption changes only this local copy; the stored setting keeps the encrypted text. An
    // empty password is passed on as it is, without trying to decrypt it.
    if (!guardada.isEmpty())
        config["contrasena"] = a_std(seguridad::descifrar_texto(guardada));
    return config;
}

void DialogoEnviarCorreo::enviar()
{
    // The recipient is checked before the settings are read, so a typing mistake is reported
    // without decrypting the password. Each early return leaves the dialog open with what the user
    // typed.
    const QString para = para_->text().trimmed();
    if (para.isEmpty() || !para.contains(QLatin1Char('@'))) {
        showerror(QStringLiteral("Error"), QStringLiteral("Ingresa un correo de destinatario válido."),
                  this);
        return;
    }
    std::optional<Registro> config = config_de_correo();
    if (!config)
        return;
    QString asunto = asunto_->text().trimmed();
    if (asunto.isEmpty())
        asunto = QStringLiteral("Reporte de la tienda");
    boton_enviar_->setEnabled(false);
    boton_enviar_->setText(QStringLiteral("Enviando..."));
    // The send runs within this handler, so an ordinary queued repaint could wait until it is
    // over. repaint draws the "Enviando..." label at once.
    boton_enviar_->repaint();
    const correo::Respuesta r = correo::enviar_correo(*config, para, asunto,
                                                      mensaje_->toPlainText().trimmed(), datos_pdf_,
                                                      nombre_sugerido_);
    // The password leaves memory with the copy.
    (*config)["contrasena"] = std::string();
    // The button is restored before the result is examined, so after a refused send the user can
    // correct the data and try again in the same dialog.
    boton_enviar_->setEnabled(true);
    boton_enviar_->setText(QStringLiteral("Enviar"));
    if (!r.first) {
        showerror(QStringLiteral("Error al enviar"), r.second, this);
        return;
    }
    // Only an address that a mail was accepted for is remembered; it fills the recipient field the
    // next time this dialog opens.
    const QString sin_recordar = recordar(db_, QStringLiteral("ultimo_correo_destinatario"), para);
    enviado = true;
    showinfo(QStringLiteral("Enviado"), r.second + sin_recordar, this);
    accept();
}

// ---- Messaging share -----------------------------------------------------------------------

DialogoEnviarWhatsapp::DialogoEnviarWhatsapp(QWidget *padre, Database &db, const HojaReporte &hoja,
                                             const QString &nombre_sugerido)
    : DialogoQueCabe(padre)
    , db_(db)
    , hoja_(hoja)
    , nombre_sugerido_(nombre_sugerido)
{
    QVBoxLayout *cuerpo = marco(this, QStringLiteral("📱"), QStringLiteral("💬"),
                                QStringLiteral("Enviar por WhatsApp"), 470, true);
    cuerpo->addWidget(texto_con_rol(
        QStringLiteral("WhatsApp no deja adjuntar archivos automáticamente desde otros programas: "
                       "primero se guarda el PDF en tu computadora, luego se abre WhatsApp con el "
                       "mensaje ya escrito, y solo falta que adjuntes ese archivo manualmente en el "
                       "chat y le des enviar."),
        QStringLiteral("ayuda"), this));
    cuerpo->addSpacing(10);
    cuerpo->addWidget(texto_con_rol(QStringLiteral("Número (con código de país) *"),
                                    QStringLiteral("etiqueta"), this));
    // Starts with the number as it was last typed, punctuation included, since normalising happens
    // only when the button is pressed.
    numero_ = new QLineEdit(db.get_config(QStringLiteral("ultimo_whatsapp_numero")), this);
    cuerpo->addWidget(numero_);
    cuerpo->addWidget(texto_con_rol(
        QStringLiteral("Ejemplo: 521XXXXXXXXXX (México, con lada y código de país)"),
        QStringLiteral("ayuda"), this));
    cuerpo->addSpacing(8);
    cuerpo->addWidget(texto_con_rol(QStringLiteral("Mensaje"), QStringLiteral("etiqueta"), this));
    mensaje_ = new QPlainTextEdit(QStringLiteral("Te comparto el reporte \"") + nombre_sugerido
                                      + QStringLiteral("\" — adjunto el PDF a continuación."),
                                  this);
    mensaje_->setFixedHeight(95);
    cuerpo->addWidget(mensaje_);
    auto *fila = new QHBoxLayout();
    fila->addStretch();
    QPushButton *abrir = boton(QStringLiteral("Guardar PDF y abrir WhatsApp"), QString(EXITO), this);
    QPushButton *cancelar = boton_neutro(QStringLiteral("Cancelar"), this);
    connect(abrir, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo guardar"), [this] { guardar_y_abrir(); }));
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    fila->addWidget(abrir);
    fila->addWidget(cancelar);
    cuerpo->addSpacing(12);
    cuerpo->addLayout(fila);
    adjustSize();
    encajar_en_la_pantalla(this);
}

void DialogoEnviarWhatsapp::guardar_y_abrir()
{
    // The length check counts digits after cleaning, so spaces, hyphens and a plus sign do not
    // help a short number pass.
    const QString digitos = normalizar_numero_whatsapp(numero_->text());
    if (digitos.size() < MINIMO_DIGITOS_WHATSAPP) {
        showerror(QStringLiteral("Error"),
                  QStringLiteral("Ingresa un número válido, con código de país (mínimo 10 dígitos)."),
                  this);
        return;
    }
    // Saving comes first because the user has to attach this file by hand in the chat. If saving
    // is cancelled or fails, no number is remembered, no link is opened and the dialog stays as it
    // was.
    const std::optional<QString> ruta = guardar_pdf(hoja_, this, nombre_sugerido_);
    if (!ruta)
        return;
    const QString sin_recordar =
        recordar(db_, QStringLiteral("ultimo_whatsapp_numero"), numero_->text().trimmed());
    // The link is already percent-encoded, so it is parsed strictly; the tolerant mode would try
    // to repair it instead of taking it as built.
    abridor_de_enlaces()(QUrl(enlace_whatsapp(digitos, mensaje_->toPlainText().trimmed()),
                              QUrl::StrictMode));
    abierto = true;
    showinfo(QStringLiteral("Listo"),
             QStringLiteral("El PDF se guardó en:\n%1\n\nSe abrió WhatsApp con el mensaje listo — "
                            "solo falta que adjuntes ese archivo en el chat y le des enviar.")
                     .arg(*ruta) +
                 sin_recordar,
             this);
    accept();
}
