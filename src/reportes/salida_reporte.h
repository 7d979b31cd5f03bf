#pragma once
// A report sheet on paper: its pages, as a PDF and on the printer. A sheet no taller than one
// page is one page exactly its size (a point per pixel); a taller one is cut between rows into
// pages of letter proportions, so every viewer opens the file and a printout stays legible.
// The PDF is written from the sheet's drawing steps (its text is text); the printer gets one
// page of pixels at a time.
#include "nucleo/resultado.h"
#include "reportes/hoja_reporte.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QIODevice;

// Tallest page for a sheet `ancho` pixels wide: the height of a letter page of that width.
int alto_maximo_de_pagina(int ancho);
// Where each page begins and ends (see HojaReporte::cortes_de_pagina).
QList<int> paginas_del_reporte(const HojaReporte &hoja);

// Writes the sheet as a PDF on `destino`; false with the reason in `error` when it fails.
bool escribir_pdf(const HojaReporte &hoja, QIODevice &destino, QString *error = nullptr);
// The PDF in memory (the attachment of the mail).
QByteArray bytes_pdf_de(const HojaReporte &hoja);
// The PDF in a file, replacing one of that name; the message says why when it fails.
Resultado<QString> guardar_pdf_en(const HojaReporte &hoja, const QString &ruta);

// Prints every page of the sheet on the printer of that system name (the system's default when
// empty). Never raises.
Resultado<bool> imprimir_reporte(const HojaReporte &hoja, const QString &nombre_impresora);
