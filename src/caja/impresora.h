#pragma once
// The system's printers through CUPS: listing them (`lpstat -p`) and printing one image as one
// page (`lp`). Both run the command with an argument list, never through a shell, and in the C
// locale, whose output is the one we read. Nothing here throws: printing answers with success
// and a sentence to show the user as it is.

#include "nucleo/resultado.h"

#include <QImage>
#include <QString>
#include <QStringList>

inline constexpr int ESPERA_LPSTAT_MS = 10000;
inline constexpr int ESPERA_LP_MS = 30000;
inline constexpr char IMPRESION_ENVIADA[] = "Ticket enviado a la impresora.";

// The system's printer names in its order, possibly none. When the list is empty because
// something failed, motivo_de_no_detectar() says why.
QStringList detectar_impresoras_sistema(int espera_ms = ESPERA_LPSTAT_MS);
// The reason the last detection failed, in words for the cashier; empty when it did not fail.
QString motivo_de_no_detectar();

// Prints the image on the printer of that system name, or on the system's default printer when
// the name is empty. `ok` says whether it went; `mensaje` is the sentence for the user.
Resultado<bool> imprimir_imagen(const QImage &imagen, const QString &nombre_impresora = QString(),
                                int espera_ms = ESPERA_LP_MS);
