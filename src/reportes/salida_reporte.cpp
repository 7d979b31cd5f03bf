/*
 * Turns a report sheet into a PDF or into print jobs, one per page. Both routes take their page
 * cuts from the same function, so a report breaks at the same rows on screen and on paper. The
 * cuts are boundaries, one more than there are pages, and page i runs from cut i to cut i + 1. The
 * in-memory and file versions of the PDF both go through the same writer.
 */
#include "reportes/salida_reporte.h"

#include "caja/impresora.h"

#include <QBuffer>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <cmath>

int alto_maximo_de_pagina(int ancho)
{
    // A sheet 850 px wide gets pages of up to 1100 px, and one of 640 px up to 828.
    return int(std::lround(ancho * 11.0 / 8.5));
}

QList<int> paginas_del_reporte(const HojaReporte &hoja)
{
    return hoja.cortes_de_pagina(alto_maximo_de_pagina(hoja.ancho()));
}

bool escribir_pdf(const HojaReporte &hoja, QIODevice &destino, QString *error)
{
    const QList<int> cortes = paginas_del_reporte(hoja);
    QPdfWriter pdf(&destino);
    // At 72 dots per inch one painter unit is one point, so sheet pixels map directly to page
    // points.
    pdf.setResolution(72);
    pdf.setCreator(QStringLiteral("Velostra"));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    auto tamano = [&](int i) {
        // ExactMatch keeps Qt from swapping the size for a standard one that is nearly equal.
        return QPageSize(QSizeF(hoja.ancho(), cortes[i + 1] - cortes[i]), QPageSize::Point,
                         QString(), QPageSize::ExactMatch);
    };
    // The first page takes its size when the painter begins, so it is set before that.
    pdf.setPageSize(tamano(0));
    QPainter pintor;
    if (!pintor.begin(&pdf)) {
        if (error)
            *error = destino.errorString().isEmpty() ? QStringLiteral("no se pudo escribir el PDF")
                                                      : destino.errorString();
        return false;
    }
    for (int i = 0; i + 1 < cortes.size(); ++i) {
        if (i > 0) {
            // The new size has to be set before newPage, because it applies to the page started
            // next.
            pdf.setPageSize(tamano(i));
            pdf.newPage();
        }
        // The page replays the sheet's own drawing steps: text stays text (searchable, sharp,
        // a few bytes a row) and lines stay lines, instead of a picture of the page.
        const QRect banda(0, cortes[i], hoja.ancho(), cortes[i + 1] - cortes[i]);
        pintor.save();
        // The clip is set before the translation, so it is in page coordinates. A band starting at
        // 1100 is then shifted up to the top of its page, and restore undoes both for the next
        // one.
        pintor.setClipRect(QRect(0, 0, banda.width(), banda.height()));
        pintor.translate(0, -banda.top());
        hoja.pintar(pintor, banda);
        pintor.restore();
    }
    const bool bien = pintor.end();
    if (!bien && error)
        *error = QStringLiteral("no se pudo terminar el PDF");
    return bien;
}

QByteArray bytes_pdf_de(const HojaReporte &hoja)
{
    QByteArray datos;
    QBuffer buffer(&datos);
    buffer.open(QIODevice::WriteOnly);
    escribir_pdf(hoja, buffer);
    buffer.close();
    return datos;
}

Resultado<QString> guardar_pdf_en(const HojaReporte &hoja, const QString &ruta)
{
    // QSaveFile writes to a temporary file, so an existing PDF at that path stays intact until
    // commit succeeds.
    QSaveFile archivo(ruta);
    if (!archivo.open(QIODevice::WriteOnly))
        return Resultado<QString>::fallo(archivo.errorString());
    QString error;
    if (!escribir_pdf(hoja, archivo, &error)) {
        archivo.cancelWriting();
        return Resultado<QString>::fallo(error);
    }
    if (!archivo.commit())
        return Resultado<QString>::fallo(archivo.errorString());
    return Resultado<QString>::exito(ruta);
}

Resultado<bool> imprimir_reporte(const HojaReporte &hoja, const QString &nombre_impresora)
{
    // One job per page, each page drawn only while it is sent.
    const QList<int> cortes = paginas_del_reporte(hoja);
    const int paginas = int(cortes.size()) - 1;
    for (int i = 0; i < paginas; ++i) {
        const QImage pagina = hoja.franja(cortes[i], cortes[i + 1] - cortes[i]);
        const Resultado<bool> r = imprimir_imagen(pagina, nombre_impresora);
        if (!r.ok) {
            // When the first page fails nothing was sent, so the printer's own result is enough.
            // Failing on the third of five pages reports 2 of 5.
            if (i == 0)
                return r;
            return Resultado<bool>::fallo(
                QStringLiteral("Se imprimieron %1 de %2 páginas. %3").arg(i).arg(paginas).arg(r.mensaje));
        }
    }
    return Resultado<bool>::exito(true, paginas == 1
                                            ? QStringLiteral("Reporte enviado a la impresora.")
                                            : QStringLiteral("Reporte enviado a la impresora (%1 páginas).")
                                                  .arg(paginas));
}
