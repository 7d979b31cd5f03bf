/*
 * Shows the application's message boxes, colour picker and file pickers with Spanish button texts
 * and the program's own style. The blocking boxes go through mostrar, which builds the box,
 * colours its answers, waits, and reduces every way of closing it to one standard button;
 * avisar_sin_detener builds its own box because it must not wait. Both file pickers share
 * pedir_archivo. Cancelling a picker gives an empty text, and cancelling a question gives its
 * negative answer.
 */
#include "qt_ui/kit/dialogos_qt.h"

#include "database/funciones.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/pantalla_qt.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

// button() returns null for a button the box lacks, so one list serves every kind of box. Call it
// after setStandardButtons, which is what creates the buttons.
void poner_textos(QMessageBox &caja)
{
    const std::pair<QMessageBox::StandardButton, QString> textos[] = {
        {QMessageBox::Yes, QStringLiteral("Sí")},
        {QMessageBox::No, QStringLiteral("No")},
        {QMessageBox::Ok, QStringLiteral("Aceptar")},
        {QMessageBox::Cancel, QStringLiteral("Cancelar")},
        {QMessageBox::Retry, QStringLiteral("Reintentar")},
    };
    for (const auto &[cual, texto] : textos) {
        if (QAbstractButton *b = caja.button(cual)) {
            b->setText(texto);
            // Linux styles put a small coloured mark on dialog buttons; on a red "Sí" or a green
            // "No" it would contradict the button's own colour.
            b->setIcon(QIcon());
        }
    }
}

QMessageBox::StandardButton mostrar(QMessageBox::Icon icono, const QString &titulo,
                                    const QString &mensaje, QWidget *parent,
                                    QMessageBox::StandardButtons botones,
                                    QMessageBox::StandardButton por_omision,
                                    QMessageBox::StandardButton al_escapar)
{
    QMessageBox caja(parent);
    caja.setWindowTitle(titulo);
    caja.setText(mensaje);
    caja.setIcon(icono);
    caja.setStandardButtons(botones);
    caja.setDefaultButton(por_omision);
    caja.setEscapeButton(al_escapar);
    poner_textos(caja);
    caja.setStyleSheet(hoja_de(parent));
    // Only once the sheet is in place: colouring before would let the sheet's rules win.
    pintar_respuestas(&caja, de_las_que_no_se_vuelve(titulo, mensaje));
    caja.exec();
    // If the box ended without a button being pressed, standardButton gives NoButton, and the
    // escape answer stands in for it, so callers compare against real answers only.
    const auto pulsado = caja.standardButton(caja.clickedButton());
    return pulsado == QMessageBox::NoButton ? al_escapar : pulsado;
}

} // namespace

void showinfo(const QString &titulo, const QString &mensaje, QWidget *parent)
{
    mostrar(QMessageBox::Information, titulo, mensaje, parent, QMessageBox::Ok, QMessageBox::Ok,
            QMessageBox::Ok);
}

QMessageBox *avisar_sin_detener(const QString &titulo, const QString &mensaje, QWidget *parent)
{
    // The box deletes itself when closed, so the returned pointer is valid only until then; a
    // caller that keeps it needs a guarded pointer.
    auto *caja = new QMessageBox(parent);
    caja->setAttribute(Qt::WA_DeleteOnClose);
    // Modality, the no-activation attribute and the focus flag are set before show(), because they
    // decide how the window appears. Together they let the person go on typing in the window
    // behind.
    caja->setWindowModality(Qt::NonModal);
    caja->setAttribute(Qt::WA_ShowWithoutActivating);
    caja->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    caja->setWindowTitle(titulo);
    caja->setText(mensaje);
    caja->setIcon(QMessageBox::Information);
    caja->setStandardButtons(QMessageBox::Ok);
    poner_textos(*caja);
    caja->setStyleSheet(hoja_de(parent));
    caja->show();
    // Without a window manager that honours it, a new window takes the keyboard anyway: the
    // window it belongs to gets it back as soon as the box is on screen.
    if (QWidget *ventana = parent ? parent->window() : nullptr)
        QTimer::singleShot(0, ventana, [ventana] { ventana->activateWindow(); });
    return caja;
}

void showerror(const QString &titulo, const QString &mensaje, QWidget *parent)
{
    mostrar(QMessageBox::Critical, titulo, mensaje, parent, QMessageBox::Ok, QMessageBox::Ok,
            QMessageBox::Ok);
}

void showwarning(const QString &titulo, const QString &mensaje, QWidget *parent)
{
    mostrar(QMessageBox::Warning, titulo, mensaje, parent, QMessageBox::Ok, QMessageBox::Ok,
            QMessageBox::Ok);
}

bool askyesno(const QString &titulo, const QString &mensaje, QWidget *parent, bool si_por_omision)
{
    // si_por_omision only moves the default button, the one Enter presses. Escape and closing the
    // box mean No in both cases, so dismissing the question never confirms it.
    return mostrar(QMessageBox::Question, titulo, mensaje, parent,
                   QMessageBox::Yes | QMessageBox::No,
                   si_por_omision ? QMessageBox::Yes : QMessageBox::No,
                   QMessageBox::No) == QMessageBox::Yes;
}

bool askretrycancel(const QString &titulo, const QString &mensaje, QWidget *parent)
{
    // Cancel is both the default and the escape answer, so only an explicit choice of Reintentar
    // returns true.
    return mostrar(QMessageBox::Warning, titulo, mensaje, parent,
                   QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Cancel,
                   QMessageBox::Cancel) == QMessageBox::Retry;
}

bool de_las_que_no_se_vuelve(const QString &titulo, const QString &mensaje)
{
    // Accents and capitals are removed from the text but not from the signs, so an entry of
    // SENAS_DE_DESTRUIR must be unaccented lower case to match. The blank keeps the title's last
    // word from running into the message's first. A sign also matches inside a longer word.
    const QString texto = _sin_acentos(titulo + QLatin1Char(' ') + mensaje).toLower();
    for (const char *sena : SENAS_DE_DESTRUIR) {
        if (texto.contains(QLatin1String(sena)))
            return true;
    }
    return false;
}

void pintar_respuestas(QMessageBox *caja, bool destruye)
{
    if (!caja)
        return;
    // Either button may be missing: boxes with only Aceptar pass through here from mostrar and
    // stay unpainted. Normally Sí is green and No red; when the answer destroys something the
    // colours swap, so green marks the choice that changes nothing.
    QAbstractButton *si = caja->button(QMessageBox::Yes);
    QAbstractButton *no = caja->button(QMessageBox::No);
    const QString verde(EXITO), rojo(PELIGRO);
    if (si)
        si->setStyleSheet(estilo_boton(destruye ? rojo : verde));
    if (no)
        no->setStyleSheet(estilo_boton(destruye ? verde : rojo));
}

QString elegir_color(QWidget *padre, const QString &actual, const QString &titulo)
{
    // A current colour that cannot be parsed gives an invalid QColor, and the picker then opens
    // without it. An invalid result means the person cancelled, which callers receive as an empty
    // text rather than as a colour.
    const QColor elegido = QColorDialog::getColor(QColor::fromString(actual.trimmed()), padre,
                                                  titulo, QColorDialog::DontUseNativeDialog);
    if (!elegido.isValid())
        return QString();
    return elegido.name(QColor::HexRgb).toLower();
}

namespace {

QString pedir_archivo(QWidget *padre, const QString &titulo, const QString &inicio,
                      const QString &filtro, QFileDialog::AcceptMode modo, const QString &sufijo)
{
    QFileDialog dialogo(padre, titulo, inicio, filtro);
    // Qt's own dialog is required for the column adjustment below: a native one has no "treeView"
    // child to find.
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    dialogo.setAcceptMode(modo);
    // Saving accepts a name that does not exist yet, while opening insists on an existing file. In
    // save mode Qt itself asks before an existing file is replaced.
    dialogo.setFileMode(modo == QFileDialog::AcceptSave ? QFileDialog::AnyFile
                                                        : QFileDialog::ExistingFile);
    // Qt adds the suffix only when the typed name has none: with "pdf", "corte" becomes
    // "corte.pdf" and "corte.txt" stays as it is.
    if (!sufijo.isEmpty())
        dialogo.setDefaultSuffix(sufijo);
    // Its own default size leaves the name, size and date columns a few letters wide.
    dialogo.resize(tamano_que_cabe(padre, 900, 560));
    // Each header of the detail view as wide as its own text ("Última modificación").
    if (auto *arbol = dialogo.findChild<QTreeView *>(QStringLiteral("treeView"))) {
        QHeaderView *cabecera = arbol->header();
        // Taking the larger of the two widths means a column can grow to fit its heading but never
        // shrinks.
        for (int i = 0; i < cabecera->count(); ++i)
            cabecera->resizeSection(i, std::max(cabecera->sectionSize(i),
                                                cabecera->sectionSizeHint(i)));
    }
    encajar_en_la_pantalla(&dialogo);
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
        return QString();
    return dialogo.selectedFiles().constFirst();
}

} // namespace

QString pedir_archivo_para_guardar(QWidget *padre, const QString &titulo, const QString &nombre,
                                   const QString &filtro, const QString &sufijo)
{
    // The suggested name travels as the dialog's starting path, so it may include a folder as
    // well.
    return pedir_archivo(padre, titulo, nombre, filtro, QFileDialog::AcceptSave, sufijo);
}

QString pedir_archivo_para_abrir(QWidget *padre, const QString &titulo, const QString &carpeta,
                                 const QString &filtro)
{
    return pedir_archivo(padre, titulo, carpeta, filtro, QFileDialog::AcceptOpen, QString());
}
