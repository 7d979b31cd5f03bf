/*
 * Builds sale tickets and payment receipts from JSON records, both as fixed-width text and as an
 * image. The text form joins padded rows. The image form first composes: Composicion assigns texts
 * and rules to numbered rows of a DibujoTicket, using the sizes and fonts read from the
 * configuration; then pintar turns rows into pixels and recortar_al_contenido cuts the blank
 * bottom. Composing comes first because the image height depends on how many rows the texts need.
 * Both forms take their content from the same helper functions, and a damaged record raises
 * std::runtime_error, which is not caught here.
 */
#include "caja/ticket.h"

#include "nucleo/fuentes.h"
#include "nucleo/numeros.h"
#include "nucleo/unidades.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// ---- reading the records -----------------------------------------------------------------------

[[noreturn]] void danado(const QString &que)
{
    // The exception leaves through the public functions, so a damaged sale yields no ticket at all
    // rather than one with wrong figures.
    throw std::runtime_error(que.toStdString());
}

bool presente(const Registro &r, const char *clave)
{
    return !es_nulo_en(r, clave);
}

// A required number: a missing or null field, or one that does not read as a number, is a
// damaged record.
double numero_requerido(const Registro &r, const char *clave)
{
    // Checked before at(), which would throw its own exception without the Spanish text naming the
    // field.
    if (!presente(r, clave))
        danado(QStringLiteral("falta el campo «%1»").arg(QLatin1String(clave)));
    const Registro &v = r.at(clave);
    if (const std::optional<double> n = numero_del_valor(v))
        return *n;
    danado(QStringLiteral("el campo «%1» no es un número: %2")
               .arg(QLatin1String(clave), de_std(v.dump())));
}

// An optional number: missing or null is 0; present but not a number is a damaged record.
double numero_opcional(const Registro &r, const char *clave)
{
    return presente(r, clave) ? numero_requerido(r, clave) : 0.0;
}

QString texto_campo(const Registro &r, const char *clave)
{
    // The fallback is an empty text, so callers test isEmpty instead of asking whether the field
    // is there.
    return texto_de(r, clave, QString(), OtroValor::SuJson);
}

qint64 id_de_venta(const Registro &venta)
{
    if (!presente(venta, "id"))
        danado(QStringLiteral("la venta no tiene número (id)"));
    const Registro &v = venta.at("id");
    // Integers are read directly because a double is exact only up to 2^53. Other numbers lose
    // their fraction, so 12.0 gives 12.
    if (v.is_number_integer())
        return v.get<qint64>();
    const double d = numero_requerido(venta, "id");
    return qint64(d);
}

// Counts code points, not UTF-16 units: an emoji that takes two units in a QString counts as one
// character. The padding functions measure with it.
int largo(const QString &s) { return int(s.toUcs4().size()); }

QString a_la_derecha(const QString &s, int n)
{
    // A text longer than n is returned whole, so a large amount widens the row instead of losing
    // digits.
    const int falta = n - largo(s);
    return falta > 0 ? QString(falta, QLatin1Char(' ')) + s : s;
}

QString a_la_izquierda(const QString &s, int n)
{
    const int falta = n - largo(s);
    return falta > 0 ? s + QString(falta, QLatin1Char(' ')) : s;
}

QString centrado(const QString &s, int n)
{
    const int falta = n - largo(s);
    if (falta <= 0)
        return s;
    // An odd space goes to the right: with 5 to share, 2 go before the text and 3 after.
    const int izq = falta / 2;
    return QString(izq, QLatin1Char(' ')) + s + QString(falta - izq, QLatin1Char(' '));
}

// Rows of at most `ancho` characters; a longer word is cut across rows; empty text, one row.
QStringList envolver(const QString &texto, int ancho)
{
    static const QRegularExpression blancos(QStringLiteral("\\s+"));
    const QStringList palabras = texto.split(blancos, Qt::SkipEmptyParts);
    QStringList filas;
    QString actual;
    for (QString p : palabras) {
        // Needs ancho of at least 1, since each cut must shorten the word for the loop to end.
        // With ancho 10, "abc" pending and a 15-letter word, 6 letters complete the row (3 + 1 +
        // 6) and the other 9 start the next one.
        while (largo(p) > ancho) {
            if (!actual.isEmpty()) {
                const int cabe = ancho - largo(actual) - 1;
                if (cabe > 0) {
                    filas.append(actual + QLatin1Char(' ') + p.left(cabe));
                    p = p.mid(cabe);
                } else {
                    // No room for even one letter after the space: the row is closed and the word
                    // stays uncut. The next pass finds actual empty and cuts a full row.
                    filas.append(actual);
                }
                actual.clear();
                continue;
            }
            filas.append(p.left(ancho));
            p = p.mid(ancho);
        }
        if (p.isEmpty())
            continue;
        if (actual.isEmpty())
            actual = p;
        else if (largo(actual) + 1 + largo(p) <= ancho)
            actual += QLatin1Char(' ') + p;
        else {
            filas.append(actual);
            actual = p;
        }
    }
    // An empty text leaves both empty, and one blank row is still returned.
    if (!actual.isEmpty() || filas.isEmpty())
        filas.append(actual);
    return filas;
}

// Python-style round of a half to the even neighbour.
int redondo(double x) { return int(std::nearbyint(x)); }

Registro campos_de_config(const Registro &config)
{
    // Without the field there are simply no extra rows.
    return miembro_de(config, "campos_extra") ? config.at("campos_extra") : Registro::array();
}

qint64 entero_de_config(const Registro &config, const char *clave, qint64 por_omision)
{
    if (!presente(config, clave))
        return por_omision;
    // A fraction is dropped, so 16.9 reads as 16. A value that is present but not a number raises
    // an error instead of using the default.
    return qint64(std::trunc(numero_requerido(config, clave)));
}

bool bandera_de_config(const Registro &config, const char *clave, bool por_omision)
{
    if (!presente(config, clave))
        return por_omision;
    const Registro &v = config.at(clave);
    if (v.is_boolean())
        return v.get<bool>();
    if (v.is_number())
        return v.get<double>() != 0;
    // More lenient than the numbers: a flag of another type falls back to its default and does not
    // stop the ticket.
    return por_omision;
}

// ---- the pieces of a ticket that both forms share -----------------------------------------------

struct Descuento
{
    bool hay = false;
    // Zero together with a positive monto marks a promotion, and the callers choose their label by
    // it.
    double porcentaje = 0;
    // In pesos; may be negative when rounding raised the total.
    double monto = 0;
};

// Shown only when something was really saved: when the whole-peso rounding raised the total the
// stored amount is negative, and the customer did not save "-$0.50".
Descuento descuento_de(const Registro &venta)
{
    Descuento d;
    d.monto = numero_opcional(venta, "descuento_monto");
    d.porcentaje = numero_opcional(venta, "descuento_porcentaje");
    // Half a cent is the limit, because anything smaller would print as 0.00. A stored -0.50 fails
    // the test and hides the rows.
    d.hay = d.monto > 0.005;
    return d;
}

QStringList lineas_de_info(const Registro &venta, const Registro &campos_extra)
{
    QStringList info;
    // Padded with zeros to six digits: sale 42 prints 000042. Longer numbers print whole.
    info << QStringLiteral("Ticket No: %1").arg(id_de_venta(venta), 6, 10, QLatin1Char('0'));
    info << QStringLiteral("Fecha: ") + texto_campo(venta, "fecha");
    const QString cliente = texto_campo(venta, "cliente");
    if (!cliente.isEmpty())
        info << QStringLiteral("Cliente: ") + cliente;
    if (const std::optional<QString> quien = _nombre_empleado_para_ticket(venta))
        info << QStringLiteral("Atendido por: ") + *quien;
    // The extra fields placed at the top close this block, after the customer and the employee.
    info << _campos_extra_en(campos_extra, QStringLiteral("arriba"));
    return info;
}

// What came back of a line, when the sale is read with its returns.
struct Devuelto
{
    bool hay = false;
    double cantidad = 0;
    double reembolso = 0;
};

Devuelto devuelto_de(const Registro &linea)
{
    Devuelto d;
    d.cantidad = numero_opcional(linea, "cantidad_devuelta");
    d.reembolso = numero_opcional(linea, "reembolso");
    // The quantity decides, not the money, so a line returned with a refund of zero still shows
    // its row.
    d.hay = d.cantidad > 0;
    return d;
}

QString cantidad_en_unidad(const Registro &linea, double q)
{
    const QString unidad = unidades::normalizar(texto_campo(linea, "unidad_venta"));
    // Sold and returned quantities both pass through here, so a line and its return are written in
    // the same way.
    return unidades::formatear(q, unidad, !unidades::es_entera(unidad));
}

// A row under the total: a label with its amount, or a text alone (empty `valor`).
struct RenglonPie
{
    QString etiqueta, valor;
};

// The rows under the total that both forms share. A sale read with its returns also shows what
// was refunded and, when some of it went back as cash, how much: TOTAL − Devuelto − Recibido
// (+ Reembolsado) is the balance printed below, or minus the change.
QList<RenglonPie> pie_del_ticket(const Registro &venta)
{
    QList<RenglonPie> r;
    // The payment method has no amount. Its empty valor tells both forms to print it at the left
    // instead of in the amount column.
    const QString metodo = texto_campo(venta, "metodo_pago");
    if (!metodo.isEmpty())
        r << RenglonPie{QStringLiteral("Pago: ") + metodo, QString()};
    const double devuelto = numero_opcional(venta, "devuelto");
    if (devuelto > 0.005)
        r << RenglonPie{QStringLiteral("Devuelto:"), formato_dinero(devuelto, EstiloDinero::SinPeso)};
    // A sale without this field shows neither change nor balance.
    if (presente(venta, "recibido")) {
        r << RenglonPie{QStringLiteral("Recibido:"), formato_dinero(numero_requerido(venta, "recibido"), EstiloDinero::SinPeso)};
        const double reembolsado = numero_opcional(venta, "reembolsado");
        if (reembolsado > 0.005)
            r << RenglonPie{QStringLiteral("Reembolsado:"), formato_dinero(reembolsado, EstiloDinero::SinPeso)};
        // Balance and change exclude each other. The figures are read from the sale, not computed:
        // with TOTAL 180, Devuelto 30 and Recibido 200 the sum is -50, so the record should carry
        // a cambio of 50.
        const double saldo = numero_opcional(venta, "saldo_pendiente");
        if (saldo > 0.005)
            r << RenglonPie{QStringLiteral("Saldo pendiente:"), formato_dinero(saldo, EstiloDinero::SinPeso)};
        else
            r << RenglonPie{QStringLiteral("Cambio:"), formato_dinero(numero_opcional(venta, "cambio"), EstiloDinero::SinPeso)};
    }
    return r;
}

// ---- drawing ----------------------------------------------------------------------------------

// Rows of at most `ancho` pixels in the font: whole words where they fit, and a word wider than
// the paper cut between its characters (never inside an accent or an emoji), so nothing is drawn
// beyond the margins.
QStringList filas_al_ancho(const QString &texto, const QFont &fuente, double ancho)
{
    const QFontMetricsF m(fuente);
    QStringList r;
    // Words are packed first, and joined only while they fit, so a row that is still too wide here
    // is a single word.
    for (const QString &fila : _partir_para_que_quepa(texto, fuente, ancho)) {
        if (m.horizontalAdvance(fila) <= ancho) {
            r << fila;
            continue;
        }
        QTextBoundaryFinder letras(QTextBoundaryFinder::Grapheme, fila);
        QString actual;
        int desde = 0;
        // The finder starts at position 0 and returns -1 past the end, so each pass takes one
        // visible character, however many units it has.
        for (int hasta = letras.toNextBoundary(); hasta != -1; hasta = letras.toNextBoundary()) {
            const QString letra = fila.mid(desde, hasta - desde);
            desde = hasta;
            // The whole candidate is measured, since joined letters can differ in width from their
            // sum. The isEmpty test lets a single character wider than the paper stand alone
            // instead of producing an empty row.
            if (!actual.isEmpty() && m.horizontalAdvance(actual + letra) > ancho) {
                r << actual.trimmed();
                actual.clear();
            }
            actual += letra;
        }
        if (!actual.trimmed().isEmpty())
            r << actual.trimmed();
    }
    return r;
}

// Lays out an image ticket or receipt row by row before anything is painted, so that the
// height is known and no two texts of a row meet: whatever does not fit beside its neighbours
// moves to a row of its own.
class Composicion
{
public:
    // Keeps references, so both objects must outlive the composer. d.filas acts as the cursor: it
    // is the next free row, and the drawing methods leave it just past the last row they used.
    Composicion(const MedidasTicket &m, DibujoTicket &d) : m_(m), d_(d) {}

    double ancho_util() const { return m_.x_der - m_.x_izq; }

    // A rule occupies a whole row of its own; pintar later decides its height within it.
    void regla() { d_.reglas << d_.filas++; }

    // Text from x to the right margin, on as many rows as it takes.
    void izquierda(const QString &texto, const QFont &f, double x)
    {
        // An empty text still uses one row, which gives a blank line, although poner adds no piece
        // for it.
        for (const QString &fila : filas_al_ancho(texto, f, m_.x_der - x))
            poner(fila, f, x, d_.filas++);
    }

    void centrado(const QString &texto, const QFont &f)
    {
        const QFontMetricsF medida(f);
        // Rows are centred one by one by their own width, not as a block.
        for (const QString &fila : filas_al_ancho(texto, f, ancho_util()))
            poner(fila, f, m_.centro - medida.horizontalAdvance(fila) / 2.0, d_.filas++);
    }

    // A text whose right edge is the right margin.
    void derecha(const QString &texto, const QFont &f)
    {
        const QFontMetricsF medida(f);
        for (const QString &fila : filas_al_ancho(texto, f, ancho_util()))
            poner(fila, f, m_.x_der - medida.horizontalAdvance(fila), d_.filas++);
    }

    // A label and its amount on one row when both fit with a gap between them; else the label,
    // and the amount on the next row against the right margin.
    void par(const QString &etiqueta, const QFont &fe, const QString &valor, const QFont &fv,
             double x)
    {
        const double wv = QFontMetricsF(fv).horizontalAdvance(valor);
        // With margins at 16 and 464 there are 448 pixels: a label of 300, a gap of 10 and an
        // amount of 120 make 430 and share the row, while an amount of 150 would not.
        if (QFontMetricsF(fe).horizontalAdvance(etiqueta) + hueco(fv) + wv <= m_.x_der - x) {
            // The row is not advanced until the amount is placed, which keeps both on it.
            poner(etiqueta, fe, x, d_.filas);
            poner(valor, fv, m_.x_der - wv, d_.filas++);
            return;
        }
        izquierda(etiqueta, fe, x);
        derecha(valor, fv);
    }

    // A name at the left and up to three amounts right-aligned at their column edges. Amounts
    // that would meet are pushed left, and to a row of their own when the row is full; the name
    // shares the first row of amounts only when it fits before them, else it stands on its own
    // rows above them.
    void columnas(const QString &nombre, double x_nombre, const QFont &fn,
                  const QList<QString> &montos, const QList<double> &bordes, const QFont &fm)
    {
        const QFontMetricsF medida(fm);
        struct Puesto
        {
            QString texto;
            // Left edge in pixels, already worked out from the right-aligned position.
            double x;
        };
        QList<QList<Puesto>> filas; // the first row of amounts is the last one filled
        QList<Puesto> actual;
        // Left edge of the last amount placed; it has a meaning only while actual is not empty.
        double izquierda_libre = 0;
        // Goes from right to left, so the last column keeps its edge and the ones before it give
        // way.
        for (int k = int(montos.size()) - 1; k >= 0; --k) {
            // An empty amount leaves its column blank without shifting the others, as in the row
            // of a return, which has no unit price.
            if (montos[k].isEmpty())
                continue;
            const double w = medida.horizontalAdvance(montos[k]);
            double derecho = bordes[k];
            if (!actual.isEmpty()) {
                // Example: a subtotal 130 wide ending at 464 starts at 334. With a gap of 10, the
                // unit price must end at 324 instead of at its edge, 352.
                derecho = std::min(derecho, izquierda_libre - hueco(fm));
                if (derecho - w < m_.x_izq) {
                    // The finished row goes below and this amount opens a new one above it, back
                    // at its own column edge. Since the loop runs from the right, the rows still
                    // read from the first column to the last.
                    filas.prepend(actual);
                    actual.clear();
                    derecho = bordes[k];
                }
            }
            // An amount wider than the space before its edge starts at the left margin and extends
            // to the right, at most to the right margin.
            if (derecho - w < m_.x_izq)
                derecho = std::min<double>(m_.x_der, m_.x_izq + w);
            // Prepending keeps the row in left-to-right order, which the test for the name relies
            // on when it takes the first piece as the leftmost.
            actual.prepend({montos[k], derecho - w});
            izquierda_libre = derecho - w;
        }
        if (!actual.isEmpty())
            filas.prepend(actual);

        const QStringList nombre_en = filas_al_ancho(nombre, fn, m_.x_der - x_nombre);
        // Three conditions: the name fits on one row, there are amounts, and the name plus its gap
        // ends before the leftmost amount of the first row.
        const bool junto = nombre_en.size() == 1 && !filas.isEmpty()
                           && x_nombre + QFontMetricsF(fn).horizontalAdvance(nombre_en.first())
                                          + hueco(fn)
                                  <= filas.first().first().x;
        if (!junto)
            for (const QString &fila : nombre_en)
                poner(fila, fn, x_nombre, d_.filas++);
        bool primera = true;
        for (const QList<Puesto> &fila : filas) {
            // The cursor stays put here because the amounts that follow belong to the same row.
            if (primera && junto)
                poner(nombre_en.first(), fn, x_nombre, d_.filas);
            primera = false;
            for (const Puesto &p : fila)
                poner(p.texto, fm, p.x, d_.filas);
            ++d_.filas;
        }
        if (filas.isEmpty() && junto)
            ++d_.filas;
    }

private:
    // The space kept between two texts of one row: eight pixels, or a space and a half of the
    // font, so "2" and "45.00" never read as "245.00" at the large sizes.
    static double hueco(const QFont &f)
    {
        return std::max(8.0, 1.5 * QFontMetricsF(f).horizontalAdvance(QLatin1Char(' ')));
    }

    void poner(const QString &texto, const QFont &f, double x, int fila)
    {
        // Skips only the piece; the row was already counted by the caller.
        if (!texto.isEmpty())
            d_.piezas.append({texto, f, x, fila});
    }

    // Usually the medidas inside the same drawing, so they must be filled in before composing
    // starts and left unchanged during it.
    const MedidasTicket &m_;
    DibujoTicket &d_;
};

std::optional<QImage> logo_para(const Registro &config, const QString &logo_path, double escala)
{
    // A logo that is switched off, not there or unreadable gives nullopt, and the ticket is made
    // without it.
    if (!bandera_de_config(config, "mostrar_logo", true) || logo_path.isEmpty()
        || !QFileInfo(logo_path).isFile())
        return std::nullopt;
    QImageReader lector(logo_path);
    // Applies the orientation stored in a photo before its sides are read; otherwise a sideways
    // picture would be scaled with the wrong proportions.
    lector.setAutoTransform(true);
    const QImage original = lector.read();
    // A width of zero would divide by zero in the height below.
    if (original.isNull() || original.width() <= 0)
        return std::nullopt;
    // 160 pixels at full scale, so 80 at 50 % and 320 at 200 %.
    const int ancho = std::max(40, redondo(160 * escala));
    // Keeps the proportions: a 600 by 300 logo becomes 160 by 80. A very flat one keeps at least
    // one row of pixels.
    const int alto = std::max(1, redondo(double(original.height()) * ancho / original.width()));
    // The alpha channel is kept so that transparent areas show the white paper when it is drawn.
    QImage r = original.convertToFormat(QImage::Format_ARGB32)
                   .scaled(ancho, alto, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (r.isNull())
        return std::nullopt;
    return r;
}

} // namespace

// ---- constants ------------------------------------------------------------------------------------

QStringList FUENTES_TICKET_DISPONIBLES()
{
    QStringList r;
    for (const FuenteTicket &f : FUENTES_TICKET)
        r << QString::fromLatin1(f.familia);
    return r;
}

// These figures must agree with DETALLE_MUESTRA: its subtotals 90 + 30 + 60 make the total of 180,
// and 200 received leaves 20 of change.
Registro VENTA_MUESTRA()
{
    Registro v = Registro::object();
    v["id"] = 1;
    v["cliente"] = "";
    v["metodo_pago"] = "Efectivo";
    v["recibido"] = 200.0;
    v["cambio"] = 20.0;
    v["total"] = 180.0;
    v["empleado_usuario"] = "admin";
    return v;
}

QList<Registro> DETALLE_MUESTRA()
{
    const auto linea = [](const char *nombre, const char *variante, const char *unidad,
                          double cantidad, double precio, double subtotal) {
        Registro l = Registro::object();
        l["nombre_producto"] = nombre;
        // A line without a variant carries an explicit null, while the unit is left out
        // altogether; the readers treat both as absent.
        l["variante_desc"] = variante ? Registro(variante) : Registro();
        if (unidad)
            l["unidad_venta"] = unidad;
        l["cantidad"] = cantidad;
        l["precio_unitario"] = precio;
        l["subtotal"] = subtotal;
        return l;
    };
    // The first name is longer than the 18-character column of the text ticket, and the second
    // line has a variant and a fractional quantity, so the sample exercises those cases.
    return {linea("Cuaderno profesional raya 100 hojas", nullptr, nullptr, 2, 45.0, 90.0),
            linea("Plástico para forrar", "Transparente", "metro", 2.5, 12.0, 30.0),
            linea("Copia carta blanco y negro", nullptr, nullptr, 60, 1.0, 60.0)};
}

// ---- pieces -------------------------------------------------------------------------------------

Registro campos_extra_activos(const Registro &campos_extra)
{
    Registro r = Registro::array();
    // Anything that is not a list gives an empty list, not an error, and items that are not
    // records are skipped.
    if (!campos_extra.is_array())
        return r;
    for (const Registro &item : campos_extra) {
        if (!item.is_object())
            continue;
        QString texto = texto_campo(item, "texto").trimmed();
        if (texto.isEmpty()) {
            const QString etiqueta = texto_campo(item, "etiqueta").trimmed();
            const QString valor = texto_campo(item, "valor").trimmed();
            // Used only when texto is blank. "Tel" with "555" gives "Tel: 555", a value alone
            // stands by itself, and a label without a value is dropped.
            texto = !etiqueta.isEmpty() && !valor.isEmpty() ? etiqueta + QStringLiteral(": ") + valor
                                                            : valor;
        }
        if (texto.isEmpty())
            continue;
        Registro c = Registro::object();
        c["texto"] = a_std(texto);
        // Any position other than "arriba" becomes "final", so a field with an unknown position is
        // still printed.
        c["posicion"] = texto_campo(item, "posicion") == QLatin1String("arriba") ? "arriba" : "final";
        r.push_back(c);
    }
    return r;
}

QStringList _campos_extra_en(const Registro &campos_extra, const QString &posicion)
{
    QStringList r;
    // Normalises first, so callers can pass the configured list as it is.
    for (const Registro &c : campos_extra_activos(campos_extra))
        if (texto_campo(c, "posicion") == posicion)
            r << texto_campo(c, "texto");
    return r;
}

std::optional<QString> _nombre_empleado_para_ticket(const Registro &venta)
{
    // The full name wins over the user name; with neither, the row about who served is left out.
    const QString completo = texto_campo(venta, "empleado_nombre_completo");
    if (!completo.isEmpty())
        return completo;
    const QString usuario = texto_campo(venta, "empleado_usuario");
    if (!usuario.isEmpty())
        return usuario;
    return std::nullopt;
}

QString _cantidad(const Registro &linea)
{
    // Quantity is required: a line without one is damaged and stops the ticket.
    return cantidad_en_unidad(linea, numero_requerido(linea, "cantidad"));
}

QString _nombre_con_variante(const Registro &linea)
{
    const QString nombre = texto_campo(linea, "nombre_producto");
    const QString variante = texto_campo(linea, "variante_desc");
    return variante.isEmpty() ? nombre : nombre + QStringLiteral(" (") + variante + QLatin1Char(')');
}

QFont _cargar_fuente(const QString &familia, int tamano_px, bool negrita)
{
    QString elegida = QStringLiteral("Courier New");
    // Only a family from FUENTES_TICKET is accepted; any other name leaves Courier New in place.
    for (const FuenteTicket &f : FUENTES_TICKET)
        if (familia == QLatin1String(f.familia))
            elegida = familia;
    QFont fuente(familia_instalada(elegida));
    // Sized in pixels, not points, so the ticket does not change with the screen's resolution. Qt
    // rejects sizes of zero or less, hence the minimum.
    fuente.setPixelSize(std::max(1, tamano_px));
    fuente.setBold(negrita);
    fuente.setStyleHint(QFont::AnyStyle, QFont::PreferAntialias);
    return fuente;
}

QStringList _partir_para_que_quepa(const QString &texto, const QFont &fuente, double ancho)
{
    static const QRegularExpression blancos(QStringLiteral("\\s+"));
    const QStringList palabras = texto.split(blancos, Qt::SkipEmptyParts);
    // Callers can count on at least one row, even for blank text.
    if (palabras.isEmpty())
        return {QString()};
    const QFontMetricsF m(fuente);
    QStringList filas;
    QString actual;
    for (const QString &p : palabras) {
        // The first word of a row is taken without measuring it, so a word wider than the paper
        // comes back whole; filas_al_ancho cuts it afterwards.
        if (actual.isEmpty()) {
            actual = p;
            continue;
        }
        const QString con = actual + QLatin1Char(' ') + p;
        if (m.horizontalAdvance(con) <= ancho)
            actual = con;
        else {
            filas << actual;
            actual = p;
        }
    }
    filas << actual;
    return filas;
}

MedidasTicket medidas_de(const Registro &config)
{
    MedidasTicket m{};
    // A scale outside 50 to 200 is brought to the nearest limit instead of being rejected.
    const qint64 por_ciento = std::clamp<qint64>(entero_de_config(config, "escala_contenido", 100), 50, 200);
    m.escala = double(por_ciento) / 100.0;
    m.ancho_px = int(entero_de_config(config, "ancho_papel_px", 480));
    // A width of zero or less leaves nothing to draw on, so it is treated as a damaged
    // configuration.
    if (m.ancho_px <= 0)
        danado(QStringLiteral("el ancho de papel no es válido: %1").arg(m.ancho_px));
    // A size of 16 at 150 % becomes 24. Never below 8, where text stops being readable.
    m.tamano = std::max(8, redondo(double(entero_de_config(config, "fuente_tamano", 16)) * m.escala));
    // Four pixels smaller with the same floor, so for sizes from 8 to 12 this one is 8.
    m.tamano_chico = std::max(8, m.tamano - 4);
    // The fraction is cut: 16 gives 22.4 and so rows of 22 pixels.
    m.alto_linea = int(m.tamano * 1.4);
    m.margen = std::max(4, redondo(16 * m.escala));
    m.x_izq = m.margen;
    // With the defaults the margins fall at 16 and 464 on a paper of 480, with the centre at 240.
    m.x_der = m.ancho_px - m.margen;
    m.centro = m.ancho_px / 2.0;
    return m;
}

QImage recortar_al_contenido(const QImage &imagen, int respiro)
{
    if (imagen.isNull())
        return imagen;
    // The scan needs 32-bit pixels to read a row as QRgb. The copy returned comes from the
    // original image and keeps its format.
    const QImage rgb = imagen.convertToFormat(QImage::Format_RGB32);
    // Searches upwards from the bottom, so it stops at the last row with ink without reading the
    // rest.
    for (int y = rgb.height() - 1; y >= 0; --y) {
        const auto *fila = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb c = fila[x];
            // The grey level of ITU-R 601, as image libraries convert to grey.
            const int gris = (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000;
            // Near-white levels from 250 up count as blank paper.
            if (gris < 250) {
                // If the last ink is on row 99 and respiro is 20, the result is 120 rows high,
                // never more than the image has. A negative respiro counts as zero.
                const int alto = std::min(rgb.height(), y + 1 + std::max(0, respiro));
                return imagen.copy(0, 0, imagen.width(), alto);
            }
        }
    }
    // A completely blank image is returned whole, since cutting it would leave no height.
    return imagen;
}

// ---- the ticket ---------------------------------------------------------------------------------

QString generar_ticket_texto(const QString &nombre_negocio, const Registro &venta,
                             const QList<Registro> &detalle, int ancho,
                             const Registro &campos_extra)
{
    // ancho governs the rules and the centred texts; the columns of the product table have fixed
    // widths.
    const QString regla(ancho, QLatin1Char('='));
    const QString separador(ancho, QLatin1Char('-'));
    QStringList l;
    l << regla << centrado(nombre_negocio, ancho) << regla;
    l << lineas_de_info(venta, campos_extra);
    l << separador;
    l << a_la_izquierda(QStringLiteral("Producto"), 18) + a_la_derecha(QStringLiteral("Cant"), 4)
             + a_la_derecha(QStringLiteral("P.Unit"), 9) + a_la_derecha(QStringLiteral("Subt."), 9);
    l << separador;
    for (const Registro &d : detalle) {
        const QString nombre = _nombre_con_variante(d);
        const QString numeros = a_la_derecha(_cantidad(d), 7) + QLatin1Char(' ')
                                + a_la_derecha(formato_dinero(numero_requerido(d, "precio_unitario"), EstiloDinero::SinPeso), 9)
                                + QLatin1Char(' ')
                                + a_la_derecha(formato_dinero(numero_requerido(d, "subtotal"), EstiloDinero::SinPeso), 9);
        // A name over 18 characters takes its own row, and the numbers go below it after 18 blanks
        // to stay in their columns.
        if (largo(nombre) <= 18)
            l << a_la_izquierda(nombre, 18) + numeros;
        else
            l << nombre << QString(18, QLatin1Char(' ')) + numeros;
        // The 11 blanks stand for the unit price and the spaces around it (1 + 9 + 1), so the
        // refund falls under the subtotal.
        if (const Devuelto dev = devuelto_de(d); dev.hay)
            l << a_la_izquierda(QStringLiteral("  Devuelto"), 18)
                     + a_la_derecha(cantidad_en_unidad(d, dev.cantidad), 7) + QString(11, QLatin1Char(' '))
                     + a_la_derecha(QStringLiteral("-") + formato_dinero(dev.reembolso, EstiloDinero::SinPeso), 9);
    }
    l << separador;
    const Descuento desc = descuento_de(venta);
    const auto par = [](const QString &etiqueta, double valor) {
        // Label, space and amount take 29 + 1 + 9 characters, so the totals line up with one
        // another.
        return a_la_derecha(etiqueta, 29) + QLatin1Char(' ') + a_la_derecha(formato_dinero(valor, EstiloDinero::SinPeso), 9);
    };
    if (desc.hay) {
        // A percentage means a customer discount; without one the saving came from a promotion.
        l << a_la_derecha(desc.porcentaje != 0
                              ? QStringLiteral("Descuento cliente (%1%):").arg(texto_corto(desc.porcentaje))
                              : QStringLiteral("Promoción aplicada:"),
                          29);
        l << par(QStringLiteral("Ahorraste:"), desc.monto);
    }
    l << par(QStringLiteral("TOTAL:"), numero_requerido(venta, "total"));
    for (const RenglonPie &r : pie_del_ticket(venta))
        l << (r.valor.isEmpty() ? r.etiqueta
                                : a_la_derecha(r.etiqueta, 29) + QLatin1Char(' ') + a_la_derecha(r.valor, 9));
    l << regla << centrado(QStringLiteral("¡Gracias por su compra!"), ancho)
      << centrado(QStringLiteral("Conserve su ticket"), ancho) << regla;
    const QStringList finales = _campos_extra_en(campos_extra, QStringLiteral("final"));
    // Added after the closing rule, with another rule to end them, so a ticket without these
    // fields ends at the first.
    if (!finales.isEmpty()) {
        for (const QString &f : finales)
            l << centrado(f, ancho);
        l << regla;
    }
    return l.join(QLatin1Char('\n'));
}

namespace {

struct FuentesTicket
{
    QFont normal, chica, gruesa, chica_gruesa;
};

FuentesTicket fuentes_de(const Registro &config, const MedidasTicket &m)
{
    const QString familia = presente(config, "fuente_familia")
                                ? texto_campo(config, "fuente_familia")
                                : QStringLiteral("Courier New");
    const bool negrita = bandera_de_config(config, "negrita", false);
    FuentesTicket f;
    f.normal = _cargar_fuente(familia, m.tamano, false);
    f.chica = _cargar_fuente(familia, m.tamano_chico, false);
    // Without bold, these repeat the plain fonts, so the composing code can ask for gruesa without
    // checking the setting.
    f.gruesa = negrita ? _cargar_fuente(familia, m.tamano, true) : f.normal;
    f.chica_gruesa = negrita ? _cargar_fuente(familia, m.tamano_chico, true) : f.chica;
    return f;
}

QImage pintar(const DibujoTicket &d)
{
    const MedidasTicket &m = d.medidas;
    // At least one pixel each way, because QPainter cannot draw on an empty image.
    QImage img(std::max(1, m.ancho_px), std::max(1, d.alto()), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The logo stays outside the row count; y_de_fila moves the rows down to make room for it.
    if (d.logo)
        p.drawImage(QPointF(m.centro - d.logo->width() / 2.0, m.margen), *d.logo);
    p.setPen(QPen(Qt::black, 1));
    for (const int fila : d.reglas) {
        // A quarter of a row below its top, which leaves most of the blank space under the line.
        const int y = d.y_de_fila(fila) + m.alto_linea / 4;
        p.drawLine(m.x_izq, y, m.x_der, y);
    }
    for (const PiezaTicket &t : d.piezas) {
        p.setFont(t.fuente);
        // drawText expects the baseline while rows are known by their top, so the ascent of the
        // font is added.
        p.drawText(QPointF(t.x, d.y_de_fila(t.fila) + QFontMetricsF(t.fuente).ascent()), t.texto);
    }
    // The painter has to release the image before it is returned.
    p.end();
    return img;
}

} // namespace

int DibujoTicket::y_de_fila(int fila) const
{
    // Without a logo and at the default size, row 3 starts at 16 + 22 × 3 = 82. A logo adds its
    // height and 10 pixels of space.
    return medidas.margen + (logo ? logo->height() + 10 : 0) + medidas.alto_linea * fila;
}

int DibujoTicket::alto() const
{
    // filas is a count, so its position is the bottom of the last row: 10 rows without a logo give
    // 16 + 220 + 16 = 252.
    return y_de_fila(filas) + medidas.margen;
}

DibujoTicket componer_ticket(const QString &nombre_negocio, const Registro &venta,
                             const QList<Registro> &detalle, const Registro &config,
                             const QString &logo_path)
{
    DibujoTicket d;
    d.medidas = medidas_de(config);
    // Refers to the copy inside d, filled in just above; fonts, column edges and the composer all
    // depend on it.
    const MedidasTicket &m = d.medidas;
    const FuentesTicket f = fuentes_de(config, m);
    d.logo = logo_para(config, logo_path, m.escala);
    const Registro campos = campos_de_config(config);
    const QStringList info = lineas_de_info(venta, campos);
    const QStringList finales = _campos_extra_en(campos, QStringLiteral("final"));
    // Right edges of quantity, unit price and subtotal. With margins at 16 and 464 they are 262.4,
    // 352 and 464.
    const QList<double> bordes{m.x_izq + (m.x_der - m.x_izq) * 0.55,
                               m.x_izq + (m.x_der - m.x_izq) * 0.75, double(m.x_der)};

    Composicion c(m, d);
    c.centrado(nombre_negocio, f.gruesa);
    c.regla();
    for (const QString &linea : info)
        c.izquierda(linea, f.chica, m.x_izq);
    c.regla();
    // The headings use the same edges as the lines, so they stand over their amounts.
    c.columnas(QStringLiteral("Producto"), m.x_izq, f.chica_gruesa,
               {QStringLiteral("Cant"), QStringLiteral("P.Unit"), QStringLiteral("Subt.")}, bordes,
               f.chica_gruesa);
    for (const Registro &l : detalle) {
        c.columnas(_nombre_con_variante(l), m.x_izq, f.chica,
                   {_cantidad(l), formato_dinero(numero_requerido(l, "precio_unitario"), EstiloDinero::SinPeso),
                    formato_dinero(numero_requerido(l, "subtotal"), EstiloDinero::SinPeso)},
                   bordes, f.chica);
        // Indented by one margin under its product. The empty second amount keeps the refund in
        // the subtotal column.
        if (const Devuelto dev = devuelto_de(l); dev.hay)
            c.columnas(QStringLiteral("Devuelto"), m.x_izq + m.margen, f.chica,
                       {cantidad_en_unidad(l, dev.cantidad), QString(),
                        QStringLiteral("-") + formato_dinero(dev.reembolso, EstiloDinero::SinPeso)},
                       bordes, f.chica);
    }
    c.regla();
    c.derecha(QStringLiteral("TOTAL: ") + formato_dinero(numero_requerido(venta, "total"), EstiloDinero::SinPeso), f.gruesa);
    const Descuento desc = descuento_de(venta);
    // Here the saving comes after the total, while the text ticket prints it before.
    if (desc.hay)
        c.par(desc.porcentaje != 0
                  ? QStringLiteral("Ahorraste (%1%):").arg(texto_corto(desc.porcentaje))
                  : QStringLiteral("Ahorraste (promoción):"),
              f.chica, formato_dinero(desc.monto, EstiloDinero::SinPeso), f.chica, m.x_izq);
    for (const RenglonPie &r : pie_del_ticket(venta)) {
        if (r.valor.isEmpty())
            c.izquierda(r.etiqueta, f.chica, m.x_izq);
        else
            c.par(r.etiqueta, f.chica, r.valor, f.chica, m.x_izq);
    }
    c.regla();
    c.centrado(QStringLiteral("¡Gracias por su compra!"), f.chica);
    c.centrado(QStringLiteral("Conserve su ticket"), f.chica);
    for (const QString &linea : finales)
        c.centrado(linea, f.chica);
    return d;
}

QImage generar_ticket_imagen(const QString &nombre_negocio, const Registro &venta,
                             const QList<Registro> &detalle, const Registro &config,
                             const QString &logo_path)
{
    return recortar_al_contenido(pintar(componer_ticket(nombre_negocio, venta, detalle, config, logo_path)));
}

// ---- the receipt of a payment on account ----------------------------------------------------------

QList<RenglonComprobante> _renglones_del_comprobante(const Registro &c, const Registro &campos_extra)
{
    QList<RenglonComprobante> r;
    // tipo is the contract with the two functions that print the receipt: a new type needs a
    // branch in both, or its row is printed as plain text without its valor.
    const auto fila = [&r](const char *tipo, const QString &texto, const QString &valor = QString()) {
        r.append({QString::fromLatin1(tipo), texto, valor});
    };
    fila("negrita_centro", QStringLiteral("Comprobante de abono"));
    fila("texto", QStringLiteral("Fecha: ") + texto_campo(c, "fecha"));
    // These rows appear only when their field has text, in this order; the date is printed in any
    // case.
    for (const auto &[clave, etiqueta] : {std::pair{"cliente", "Cliente: "}, std::pair{"cobro", "Cobró: "},
                                         std::pair{"metodo_pago", "Pago: "}}) {
        const QString v = texto_campo(c, clave);
        if (!v.isEmpty())
            fila("texto", QString::fromUtf8(etiqueta) + v);
    }
    for (const QString &a : _campos_extra_en(campos_extra, QStringLiteral("arriba")))
        fila("texto", a);
    fila("linea", QString());
    // One block per account paid. Without a list the two rules simply follow each other.
    if (miembro_de(c, "partes") && c.at("partes").is_array()) {
        for (const Registro &parte : c.at("partes")) {
            QString etiqueta = texto_campo(parte, "etiqueta");
            if (etiqueta.isEmpty())
                etiqueta = QStringLiteral("Cuenta");
            const QString nota = texto_campo(parte, "nota").trimmed();
            if (!nota.isEmpty())
                etiqueta += QStringLiteral(" · ") + nota;
            fila("cuenta", etiqueta);
            // The amounts are printed as stored, not recalculated: a debt of 500 with 200 paid
            // should arrive with 300 left. An absent one prints as zero instead of raising an
            // error.
            fila("par", QStringLiteral("Debía:"), formato_dinero(numero_opcional(parte, "saldo_antes"), EstiloDinero::SinPeso));
            fila("par", QStringLiteral("Abono:"), formato_dinero(numero_opcional(parte, "aplicado"), EstiloDinero::SinPeso));
            fila("par", QStringLiteral("Queda:"), formato_dinero(numero_opcional(parte, "saldo_despues"), EstiloDinero::SinPeso));
        }
    }
    fila("linea", QString());
    fila("total", QStringLiteral("TOTAL ABONADO:"), formato_dinero(numero_opcional(c, "total_abonado"), EstiloDinero::SinPeso));
    fila("resumen", QStringLiteral("Sigue debiendo:"), formato_dinero(numero_opcional(c, "queda"), EstiloDinero::SinPeso));
    fila("linea", QString());
    fila("centro", QStringLiteral("¡Gracias por su pago!"));
    fila("centro", QStringLiteral("Conserve su comprobante"));
    const QStringList finales = _campos_extra_en(campos_extra, QStringLiteral("final"));
    // The rule that separates these fields is added only when there are some.
    if (!finales.isEmpty()) {
        fila("linea", QString());
        for (const QString &f : finales)
            fila("centro", f);
    }
    return r;
}

QString generar_comprobante_abono_texto(const QString &nombre_negocio, const Registro &comprobante,
                                        int ancho, const Registro &campos_extra)
{
    const QString regla(ancho, QLatin1Char('='));
    QStringList l;
    l << regla << centrado(nombre_negocio, ancho) << regla;
    for (const RenglonComprobante &r : _renglones_del_comprobante(comprobante, campos_extra)) {
        // Rows with an amount fill the paper exactly: for ancho 40 the label takes 29, the space 1
        // and the amount 10. Only plain texts and account names are wrapped.
        if (r.tipo == QLatin1String("linea"))
            l << QString(ancho, QLatin1Char('-'));
        else if (r.tipo == QLatin1String("par") || r.tipo == QLatin1String("total")
                 || r.tipo == QLatin1String("resumen"))
            l << a_la_derecha(r.texto, ancho - 11) + QLatin1Char(' ') + a_la_derecha(r.valor, 10);
        else if (r.tipo == QLatin1String("centro") || r.tipo == QLatin1String("negrita_centro"))
            l << centrado(r.texto, ancho);
        else
            l << envolver(r.texto, ancho);
    }
    l << regla;
    return l.join(QLatin1Char('\n'));
}

DibujoTicket componer_comprobante(const QString &nombre_negocio, const Registro &comprobante,
                                  const Registro &config, const QString &logo_path)
{
    DibujoTicket d;
    d.medidas = medidas_de(config);
    const MedidasTicket &m = d.medidas;
    const FuentesTicket f = fuentes_de(config, m);
    const QFont &de_cuenta = f.gruesa;
    d.logo = logo_para(config, logo_path, m.escala);

    Composicion c(m, d);
    c.centrado(nombre_negocio, f.gruesa);
    c.regla();
    for (const RenglonComprobante &r : _renglones_del_comprobante(comprobante, campos_de_config(config))) {
        // The amounts of an account are indented by one margin under its heading, while the total
        // and the summary start at the left margin.
        if (r.tipo == QLatin1String("linea"))
            c.regla();
        else if (r.tipo == QLatin1String("negrita_centro"))
            c.centrado(r.texto, f.gruesa);
        else if (r.tipo == QLatin1String("centro"))
            c.centrado(r.texto, f.chica);
        else if (r.tipo == QLatin1String("total"))
            c.par(r.texto, f.gruesa, r.valor, f.gruesa, m.x_izq);
        else if (r.tipo == QLatin1String("resumen"))
            c.par(r.texto, f.chica, r.valor, f.chica, m.x_izq);
        else if (r.tipo == QLatin1String("par"))
            c.par(r.texto, f.chica, r.valor, f.chica, m.x_izq + m.margen);
        else if (r.tipo == QLatin1String("cuenta"))
            c.izquierda(r.texto, de_cuenta, m.x_izq);
        else
            c.izquierda(r.texto, f.chica, m.x_izq);
    }
    return d;
}

QImage generar_comprobante_abono_imagen(const QString &nombre_negocio, const Registro &comprobante,
                                        const Registro &config, const QString &logo_path)
{
    // Same last steps as the ticket: paint at full height, then cut the blank bottom.
    return recortar_al_contenido(
        pintar(componer_comprobante(nombre_negocio, comprobante, config, logo_path)));
}
