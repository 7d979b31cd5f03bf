#pragma once
// Every notice and every yes/no question of the program goes through here: Spanish button texts,
// the style sheet of the window the box belongs to, and green always on the harmless answer.
// The boxes are modal and return only when answered; a box without a parent (before the main
// window exists) or whose parent has no sheet of its own takes the light sheet.

#include <QString>
#include <array>

class QMessageBox;
class QWidget;

// Phrases that mark a question as one that destroys something, without accents, lower case.
inline constexpr std::array<const char *, 14> SENAS_DE_DESTRUIR = {
    "para siempre",    "eliminar",          "borrar",
    "se perdera",      "se perderan",       "no se puede deshacer",
    "vaciar",          "cancelar la orden", "cancelar orden",
    "se van a perder", "irreversible",      "definitivamente",
    "se pierde",       "se pierden"};

void showinfo(const QString &titulo, const QString &mensaje, QWidget *parent = nullptr);
void showerror(const QString &titulo, const QString &mensaje, QWidget *parent = nullptr);
void showwarning(const QString &titulo, const QString &mensaje, QWidget *parent = nullptr);

// A notice that does not stop the counter: shown beside the window, it takes neither the keyboard
// nor the next Enter (a barcode reader may be typing), and goes when "Aceptar" is clicked. The box
// deletes itself on closing.
QMessageBox *avisar_sin_detener(const QString &titulo, const QString &mensaje, QWidget *parent);

// "Sí" / "No"; "No" answers Enter unless `si_por_omision`; Escape and closing answer "No".
// True only for "Sí".
bool askyesno(const QString &titulo, const QString &mensaje, QWidget *parent = nullptr,
              bool si_por_omision = false);
// "Reintentar" / "Cancelar", "Cancelar" the default; true only for "Reintentar".
bool askretrycancel(const QString &titulo, const QString &mensaje, QWidget *parent = nullptr);

// True when title and text together, without accents and in lower case, hold any phrase of
// SENAS_DE_DESTRUIR (also inside a longer word).
bool de_las_que_no_se_vuelve(const QString &titulo, const QString &mensaje);

// Colours "Sí" and "No" when the box has them: green "Sí" and red "No", swapped when `destruye`.
// Call it after the box has its sheet, or the sheet's rules win.
void pintar_respuestas(QMessageBox *caja, bool destruye = false);

// Qt's own colour dialog (never the desktop's) starting at `actual`; the chosen colour as "#" and
// six lower-case hexadecimal digits, or an empty text when cancelled or invalid.
QString elegir_color(QWidget *padre, const QString &actual, const QString &titulo);

// Qt's own file dialogs, opened wide enough for their columns to be read and fitted to the
// screen. The chosen path, or an empty text when cancelled. Saving adds `sufijo` (without the
// dot) to a name typed without an extension, and asks before replacing a file.
QString pedir_archivo_para_guardar(QWidget *padre, const QString &titulo, const QString &nombre,
                                   const QString &filtro, const QString &sufijo = QString());
QString pedir_archivo_para_abrir(QWidget *padre, const QString &titulo, const QString &carpeta,
                                 const QString &filtro);
