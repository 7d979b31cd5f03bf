/*
 * Turns a sale into the JSON of a Mexican electronic invoice and talks to the certification
 * provider over blocking libcurl requests. The builder works in whole cents, the serialised text
 * is what gets posted for stamping, and the file download and the credential test are plain reads.
 * All three calls go through one request routine, whose result tells apart an answer, a request
 * that never arrived and one sent without an answer. Callers look at that first, then at the HTTP
 * status, and only then at the body. The state that outlives a call is the pair of test overrides,
 * consulted on each request.
 */
#include "reportes/cfdi.h"

#include "nucleo/curl_unico.h"
#include "nucleo/fallas_de_conexion.h"
#include "nucleo/numeros.h"

#include <QUrl>
#include <curl/curl.h>
#include <memory>

namespace cfdi {

// Returns a reference to the stored value, so a test assigns through it. Besides replacing the
// address, a non-empty value makes pedir accept plain HTTP. The paths appended to it start with a
// slash, so it must not end with one.
QString &_base_de_prueba()
{
    static QString base;
    return base;
}

int &_espera_de_prueba_ms()
{
    static int espera = 0;
    return espera;
}

QString _dos_decimales(double x)
{
    return texto_fijo(x, 2);
}

// Surrounding spaces and letter case don't matter: " tarjeta " gives "04" and "PUE". An empty or
// unknown method ends in the last return, as cash.
std::pair<QString, QString> forma_y_metodo_de_pago(const QString &metodo_pago_venta)
{
    const QString m = metodo_pago_venta.trimmed();
    if (m.compare(QLatin1String("Abonos"), Qt::CaseInsensitive) == 0 ||
        m.compare(QLatin1String("Apartado"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("99"), QStringLiteral("PPD")};
    if (m.compare(QLatin1String("Transferencia"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("03"), QStringLiteral("PUE")};
    if (m.compare(QLatin1String("Tarjeta"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("04"), QStringLiteral("PUE")};
    return {QStringLiteral("01"), QStringLiteral("PUE")};
}

namespace {

// The first of the values that is a non-empty text.
QString primero(std::initializer_list<QString> valores)
{
    // Order is priority. A text made only of spaces is not empty, so it wins over the values after
    // it.
    for (const QString &v : valores)
        if (!v.isEmpty())
            return v;
    return QString();
}

std::string txt(const Registro &r, const char *clave)
{
    return texto_de(r, clave).toStdString();
}

// Cents of an amount, rounded from its exact value with ties to even.
qint64 centavos(double x)
{
    // redondear2 settles the cents; llround only removes the noise of the multiplication. 1.15 *
    // 100.0 is 114.99999999999999 in a double, which a plain cast would turn into 114 cents.
    return qint64(std::llround(redondear2(x) * 100.0));
}

std::string pesos(qint64 c)
{
    return _dos_decimales(double(c) / 100.0).toStdString();
}

// Six decimals without the zeros after the second: 17.241379, 50.00, 8.62069.
QString precio_unitario(double x)
{
    // The loop stops when two digits are left after the point: "50.000000" shrinks to "50.00",
    // while "17.241379" has no final zero and stays whole.
    QString t = texto_fijo(x, 6);
    while (t.endsWith(QLatin1Char('0')) && t.indexOf(QLatin1Char('.')) < t.size() - 3)
        t.chop(1);
    return t;
}

} // namespace

// Each line is worked out in integer cents and turned into text only when stored, so its sums are
// exact. Issuer and receiver data are copied as they come, without validation.
Registro construir_cfdi(const Registro &emisor, const Registro &receptor,
                        const QList<Registro> &items, const QString &forma_pago,
                        const QString &metodo_pago, const std::optional<QString> &serie,
                        const std::optional<QString> &folio)
{
    Registro c = Registro::object();
    Registro r = Registro::object();
    r["Name"] = txt(receptor, "nombre");
    r["CfdiUse"] = txt(receptor, "uso_cfdi");
    r["Rfc"] = txt(receptor, "rfc");
    r["FiscalRegime"] = txt(receptor, "regimen_fiscal");
    r["TaxZipCode"] = txt(receptor, "codigo_postal");
    c["Receiver"] = r;
    c["CfdiType"] = "I";
    c["ExpeditionPlace"] = txt(emisor, "codigo_postal");
    const QString regimen = texto_de(emisor, "regimen_fiscal");
    // The Issuer key is left out altogether without a regime. Serie and Folio behave differently:
    // their keys are present even without a value, as JSON null.
    if (!regimen.isEmpty())
        c["Issuer"] = Registro{{"FiscalRegime", regimen.toStdString()}};
    c["Serie"] = serie ? Registro(serie->toStdString()) : Registro();
    c["Folio"] = folio ? Registro(folio->toStdString()) : Registro();
    c["PaymentForm"] = forma_pago.toStdString();
    c["PaymentMethod"] = metodo_pago.toStdString();
    c["Exportation"] = "01";

    Registro lista = Registro::array();
    for (const Registro &it : items) {
        // The line's amount is what the customer paid for it, VAT included; its base is that
        // amount without VAT, and the VAT the rest, so the invoice adds up to what was paid.
        const qint64 importe = centavos(numero_de(it, "subtotal"));
        // For 60 copies at 1.00, importe is 6000 cents, base is 6000 / 1.16 = 5172 and iva the
        // remaining 828. Computing the VAT by subtraction, not by rate, is what keeps base + iva
        // equal to importe.
        const qint64 base = centavos(double(importe) / 100.0 / (1.0 + IVA_TASA));
        const qint64 iva = importe - base;
        // The unit price is the list price without VAT, to six decimals (the most the invoice
        // takes): with two, 60 copies at 1.00 would list 51.60 against a base of 51.72. What
        // the line was charged below its list (a promotion, a package price, the customer's
        // discount) is its discount. A line charged above its list price, or within a cent of
        // it (the cents of the split, not a discount), states the price it was charged.
        const double cantidad = numero_de(it, "cantidad");
        // In the same example the unit price is 0.862069, and 60 times that rounds to 5172 cents,
        // equal to the base, so there is no discount.
        double unitario = redondear_decimales(numero_de(it, "precio_unitario") / (1.0 + IVA_TASA), 6);
        qint64 bruto = centavos(cantidad * unitario);
        // The difference is signed, so this also covers every line charged above its list price.
        // One piece listed at 11.60 but charged 23.20 has bruto 1000 and base 2000, and its unit
        // price becomes 20.00. Listed at 11.60 and charged 5.80, bruto is 1000 and base 500: the
        // branch is skipped and 5.00 is the discount. The test on cantidad prevents a division by
        // zero.
        if (bruto != base && bruto - base <= 1 && cantidad > 0) {
            unitario = redondear_decimales(double(base) / 100.0 / cantidad, 6);
            // Rounding to six decimals loses up to half a millionth per unit, which from about
            // 10,000 units on can leave the product below the base. The price then climbs by
            // millionths until it reaches it. If a step overshoots, the excess is stated as a
            // small discount.
            for (bruto = centavos(cantidad * unitario); bruto < base;
                 bruto = centavos(cantidad * unitario))
                unitario = redondear_decimales(unitario + 1e-6, 6);
        }
        // The floor of zero matters when cantidad is not positive, since the adjustment above is
        // skipped and bruto may stay below base.
        const qint64 descuento = std::max<qint64>(0, bruto - base);

        Registro l = Registro::object();
        l["Quantity"] = texto_corto(cantidad).toStdString();
        // The product's own key comes first, then the issuer's default, then the generic one; the
        // unit code follows the same order.
        l["ProductCode"] = primero({texto_de(it, "clave_prod_serv"),
                                    texto_de(emisor, "clave_prod_serv"),
                                    QString(CLAVE_PROD_SERV_GENERICA)})
                               .toStdString();
        l["UnitCode"] = primero({texto_de(it, "clave_unidad"), texto_de(emisor, "clave_unidad"),
                                 QString(CLAVE_UNIDAD_GENERICA)})
                            .toStdString();
        l["Unit"] = primero({texto_de(it, "unidad"), QStringLiteral("Pieza")}).toStdString();
        l["Description"] = txt(it, "descripcion");
        l["IdentificationNumber"] = txt(it, "numero_identificacion");
        l["UnitPrice"] = precio_unitario(unitario).toStdString();
        // Built from base + descuento instead of bruto, so Subtotal - Discount gives the tax base
        // even where the discount was floored at zero.
        l["Subtotal"] = pesos(base + descuento);
        if (descuento > 0)
            l["Discount"] = pesos(descuento);
        l["TaxObject"] = "02";
        Registro impuesto = Registro::object();
        impuesto["Name"] = "IVA";
        // A literal that has to agree with IVA_TASA, which the base was computed with: change both
        // together.
        impuesto["Rate"] = "0.16";
        impuesto["Total"] = pesos(iva);
        impuesto["Base"] = pesos(base);
        impuesto["IsRetention"] = "false";
        impuesto["IsFederalTax"] = "true";
        l["Taxes"] = Registro::array({impuesto});
        l["Total"] = pesos(importe);
        lista.push_back(l);
    }
    c["Items"] = lista;
    return c;
}

double total_del_cfdi(const Registro &cfdi)
{
    // Adding cents avoids the drift of adding doubles. A value that is not an object, or has no
    // Items array, adds up to 0.
    qint64 suma = 0;
    if (cfdi.is_object() && cfdi.contains("Items") && cfdi["Items"].is_array())
        for (const Registro &l : cfdi["Items"])
            suma += centavos(numero_de(l, "Total"));
    return double(suma) / 100.0;
}

QByteArray texto_del_cfdi(const Registro &cfdi)
{
    return QByteArray::fromStdString(cfdi.dump(-1, ' ', true));
}

QString _url_base(bool sandbox)
{
    if (!_base_de_prueba().isEmpty())
        return _base_de_prueba();
    return sandbox ? QString(URL_SANDBOX) : QString(URL_PRODUCCION);
}

QString _header_auth(const QString &usuario, const QString &password)
{
    // The pair is encoded as UTF-8 before Base64, so accented passwords keep their bytes: "a" and
    // "b" give "Basic YTpi". In Basic authentication the first colon ends the user name, so
    // usuario can't contain one.
    return QStringLiteral("Basic ") +
           QString::fromLatin1((usuario + QLatin1Char(':') + password).toUtf8().toBase64());
}

// Picks the most readable text available: Message, then the messages in ModelState, then the whole
// JSON object. A body that isn't a JSON object, such as a proxy's HTML page, gives only "Error
// HTTP 502" or whatever the status was.
QString _mensaje_error_http(long estado, const QByteArray &cuerpo)
{
    const QString sin_json = QStringLiteral("Error HTTP %1").arg(estado);
    // With exceptions turned off, invalid JSON comes back as a discarded value, which is what the
    // next test looks for.
    const Registro r = Registro::parse(cuerpo.toStdString(), nullptr, false);
    if (r.is_discarded() || !r.is_object())
        return sin_json;
    // Null, "", {} and [] count as missing, so an empty Message doesn't hide the details in
    // ModelState. Callers test contains first because reading an absent key of a const object is
    // undefined.
    const auto no_vacio = [](const Registro &v) {
        return !v.is_null() && !(v.is_string() && v.get<std::string>().empty()) &&
               !((v.is_object() || v.is_array()) && v.empty());
    };
    if (r.contains("Message") && no_vacio(r["Message"]))
        return texto_tal_cual(r["Message"]);
    if (r.contains("ModelState") && no_vacio(r["ModelState"])) {
        const Registro &m = r["ModelState"];
        if (m.is_object()) {
            // {"campo": ["mensaje", ...], ...} reads as the messages one per line.
            QStringList lineas;
            for (auto it = m.begin(); it != m.end(); ++it) {
                if (it.value().is_array()) {
                    for (const Registro &x : it.value())
                        lineas << texto_tal_cual(x);
                } else {
                    lineas << texto_tal_cual(it.value());
                }
            }
            return lineas.join(QLatin1Char('\n'));
        }
        return texto_tal_cual(m);
    }
    return texto_tal_cual(r);
}

namespace {

// contestada means that a complete HTTP answer came, even a 404 or a 500; only then is estado
// meaningful. Otherwise motivo holds the reason and cuerpo is empty.
struct Respuesta
{
    bool contestada = false;
    bool sin_conexion = false; // the request never reached the server
    bool enviada = false;      // the request went out (its answer may still be lost)
    QString motivo;
    long estado = 0;
    QByteArray cuerpo;
};

// libcurl may call this several times for one answer, with data that has no terminating zero.
// Returning a number other than the bytes received would make it abort the transfer.
size_t acumular(char *datos, size_t tam, size_t n, void *destino)
{
    static_cast<QByteArray *>(destino)->append(datos, qsizetype(tam * n));
    return tam * n;
}

// One request: peer and host verified, no redirects (the credentials stay with the provider's
// host), nothing logged, the whole call bounded by `espera_ms`.
Respuesta pedir(const QByteArray &metodo, const QString &direccion, const QString &auth,
                const std::optional<QByteArray> &cuerpo, int espera_ms)
{
    Respuesta r;
    if (_espera_de_prueba_ms() > 0)
        espera_ms = _espera_de_prueba_ms();
    CurlUnico curl(curl_easy_init());
    CURL *c = curl.get();
    if (!c) {
        r.sin_conexion = true;
        r.motivo = fallas_de_conexion::motivo(CURLE_FAILED_INIT);
        return r;
    }
    const QByteArray url = direccion.toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR,
                     _base_de_prueba().isEmpty() ? "https" : "http,https");
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // A 3xx status therefore comes back as an ordinary answer, and the callers report it as an
    // error because it is outside 200 to 299.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for its time-outs, which would be unsuitable in a program
    // with several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(espera_ms));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(espera_ms));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, acumular);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &r.cuerpo);

    curl_slist *lista = nullptr;
    lista = curl_slist_append(lista, ("Authorization: " + auth.toUtf8()).constData());
    if (cuerpo)
        lista = curl_slist_append(lista, "Content-Type: application/json");
    // A header name with no value removes the header. Otherwise libcurl could announce a large
    // body with "Expect: 100-continue" and wait for permission before sending it.
    lista = curl_slist_append(lista, "Expect:");
    // libcurl keeps a pointer to the list and doesn't copy it, so this owner has to live until the
    // request has been performed.
    ListaCurl cabeceras(lista);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, lista);
    if (metodo == "POST") {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        // The size must be set before COPYPOSTFIELDS, which copies that many bytes at the moment
        // it is called.
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, long(cuerpo ? cuerpo->size() : 0));
        curl_easy_setopt(c, CURLOPT_COPYPOSTFIELDS, cuerpo ? cuerpo->constData() : "");
    } else {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    }

    const CURLcode rc = curl_easy_perform(c);
    // Read on failure too: whether any request bytes went out decides if a lost answer leaves the
    // outcome in doubt.
    long enviado = 0;
    curl_easy_getinfo(c, CURLINFO_REQUEST_SIZE, &enviado);
    r.enviada = enviado > 0;
    if (rc != CURLE_OK) {
        r.motivo = fallas_de_conexion::motivo(c, rc);
        // Drops a partly received body so that it can't be taken for an answer.
        r.cuerpo.clear();
        r.sin_conexion = !r.enviada || fallas_de_conexion::sin_llegar(rc);
        return r;
    }
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.estado);
    r.contestada = true;
    return r;
}

QString sin_conexion(const Respuesta &r)
{
    return QStringLiteral("No se pudo conectar con el PAC: ") + r.motivo;
}

bool exito(long estado)
{
    return estado >= 200 && estado < 300;
}

Registro con_error(const QString &mensaje)
{
    return Registro{{"error", mensaje.toStdString()}};
}

} // namespace

ResultadoTimbrado timbrar_cfdi(const Registro &cfdi, const QString &usuario,
                               const QString &password, bool sandbox)
{
    ResultadoTimbrado t;
    const Respuesta r = pedir("POST", _url_base(sandbox) + QStringLiteral("/3/cfdis"),
                              _header_auth(usuario, password), texto_del_cfdi(cfdi), 30000);
    // A failed name lookup sends nothing and is reported as a connection failure. A time-out after
    // the request went out sets incierto instead, because repeating the call could stamp a second
    // invoice.
    if (!r.contestada) {
        if (r.sin_conexion) {
            t.respuesta = con_error(sin_conexion(r));
        } else {
            t.incierto = true;
            t.respuesta = con_error(
                QStringLiteral("Se envió la factura pero no llegó la respuesta del PAC (%1). "
                               "Pudo haberse timbrado: revisa tu cuenta de Facturama antes de "
                               "volver a intentarlo.")
                    .arg(r.motivo));
        }
        return t;
    }
    if (!exito(r.estado)) {
        t.respuesta = con_error(_mensaje_error_http(r.estado, r.cuerpo));
        return t;
    }
    const Registro cuerpo = Registro::parse(r.cuerpo.toStdString(), nullptr, false);
    if (cuerpo.is_discarded() || !cuerpo.is_object()) {
        // The provider said yes with an answer we cannot read: the stamp may exist.
        t.incierto = true;
        t.respuesta = con_error(QStringLiteral(
            "El PAC contestó con una respuesta que no se pudo leer. Pudo haberse timbrado: "
            "revisa tu cuenta de Facturama antes de volver a intentarlo."));
        return t;
    }
    t.ok = true;
    t.respuesta = cuerpo;
    return t;
}

std::pair<bool, QByteArray> descargar_representacion(const QString &cfdi_id, const QString &formato,
                                                     const QString &usuario,
                                                     const QString &password, bool sandbox,
                                                     const QString &tipo)
{
    // Only the id is percent-encoded ("a/b" becomes "a%2Fb"); formato and tipo go in as given and
    // must already be valid path segments.
    const QString direccion =
        _url_base(sandbox) + QStringLiteral("/Cfdi/") + formato + QLatin1Char('/') + tipo +
        QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(cfdi_id));
    const Respuesta r = pedir("GET", direccion, _header_auth(usuario, password), std::nullopt,
                              30000);
    // A download creates nothing at the provider, so a lost answer needs no warning of an
    // uncertain outcome, just its reason.
    if (!r.contestada)
        return {false, (r.sin_conexion ? sin_conexion(r) : r.motivo).toUtf8()};
    if (!exito(r.estado))
        return {false, _mensaje_error_http(r.estado, r.cuerpo).toUtf8()};
    return {true, r.cuerpo};
}

std::pair<bool, QString> probar_credenciales(const QString &usuario, const QString &password,
                                             bool sandbox)
{
    // Reads a catalog, which exercises the credentials without creating anything, and waits half
    // as long as the other calls.
    const Respuesta r = pedir("GET", _url_base(sandbox) + QStringLiteral("/catalogs/FiscalRegimens"),
                              _header_auth(usuario, password), std::nullopt, 15000);
    if (!r.contestada)
        return {false, r.sin_conexion ? sin_conexion(r) : r.motivo};
    // Checked before the general failure so that rejected credentials get a fixed, clear message
    // instead of the provider's text.
    if (r.estado == 401 || r.estado == 403)
        return {false, QStringLiteral("Usuario o contraseña incorrectos.")};
    if (!exito(r.estado))
        return {false, _mensaje_error_http(r.estado, r.cuerpo)};
    return {true, QStringLiteral("Conexión exitosa: las credenciales son válidas.")};
}

} // namespace cfdi
