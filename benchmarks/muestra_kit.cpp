// Shows the list screen, a message box or a question over it, for a screenshot under Xvfb:
//   muestra_kit lista|mensaje|pregunta claro|oscuro [icono.png]
// The list screen fills the screen; the boxes open over it and take its sheet. With a third
// argument the list's window icon is also written to that file (Xvfb draws no title bars).
#include "demo_lista.h"
#include "qt_ui/kit/campos_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/iconos_qt.h"
#include "qt_ui/kit/pantalla_qt.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    que_las_cantidades_se_reemplacen(&app);
    const QStringList args = app.arguments();
    const QString que = args.value(1, QStringLiteral("lista"));
    const bool oscuro = args.value(2) == QLatin1String("oscuro");

    QTemporaryDir dir;
    Database db(dir.filePath("muestra.db"));
    cargar_apariencia(db);
    std::unique_ptr<ListaDeMuestra> lista(
        PantallaTabla::crear<ListaDeMuestra>(db, catalogo_de_muestra(10000), oscuro));
    lista->setWindowTitle(QStringLiteral("Inventario"));
    poner_icono_ventana(lista.get(), QStringLiteral("📦"));
    if (args.size() > 3)
        lista->windowIcon().pixmap(LADO_DEL_ICONO).save(args[3]);
    const QSize tam = tamano_que_cabe(lista.get(), 1600, 900);
    lista->setGeometry(QRect(QPoint(0, 0), QSize(tam.width(), tam.height() + ALTO_DEL_MARCO)));
    lista->show();
    if (que == QLatin1String("lista")) {
        lista->busqueda->setText(QStringLiteral("cuaderno"));
        lista->tabla->selectRow(2);
        return app.exec();
    }
    QTimer::singleShot(100, lista.get(), [&] {
        if (que == QLatin1String("mensaje")) {
            showinfo(
                QStringLiteral("Respaldo guardado"),
                QStringLiteral("Se guardó la copia de la información en la carpeta «respaldos».\n"
                               "Recuerda también copiarla a una memoria USB una vez al mes."),
                lista.get());
        } else {
            askyesno(
                QStringLiteral("Eliminar cliente"),
                QStringLiteral("¿Eliminar a José Núñez Peña?\n\n"
                               "Se perderán sus datos de contacto; esto no se puede deshacer."),
                lista.get());
        }
        app.quit();
    });
    return app.exec();
}
