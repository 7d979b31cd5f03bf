/*
 * Manages the shop's logo and the function-key shortcuts, both recorded in the database
 * configuration. A chosen image is first copied under a fixed base name and only then is its name
 * stored; to show it, the path is resolved, the image scaled and the result framed in a label.
 * Shortcuts are stored as JSON text, which leer_atajos turns into a list, DialogoAtajos offers as
 * one drop-down per key, and texto_de_atajos writes back. A logo that cannot be read simply yields
 * nothing, while failures to save are reported to the user.
 */
#include "qt_ui/shell/sistema_qt.h"

#include "qt_ui/kit/marco_dialogo_qt.h"

#include "database/database.h"
#include "qt_ui/kit/a_salvo_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/iconos_qt.h"
#include "nucleo/registro.h"
#include "nucleo/rutas.h"
#include "database/utilidades.h"

#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace {

QString carpeta_o_programa(const QString &carpeta)
{
    // An empty folder means the program's base directory.
    return carpeta.isEmpty() ? rutas::BASE_DIR() : carpeta;
}

fs::path ruta_fs(const QString &ruta)
{
    // Passes the bytes of Qt's own file-name encoding, so on POSIX systems both libraries name the
    // same file even when the path has accents.
    return fs::path(QFile::encodeName(ruta).toStdString());
}

QString extension_de(const QString &ruta_origen)
{
    // The folder part is dropped first so that a dot in it is not taken for an extension:
    // "/a.b/foto" gives an empty string, and "Foto.Tienda.PNG" gives ".png", dot included.
    const QString nombre = QFileInfo(ruta_origen).fileName();
    const int punto = nombre.lastIndexOf(QLatin1Char('.'));
    return punto < 0 ? QString() : nombre.mid(punto).toLower();
}

bool es_el_mismo_archivo(const fs::path &a, const fs::path &b)
{
    // Compares the files themselves, not their spelling, so a link to the logo counts as the same
    // file. Any error, such as a missing source, answers false; the copy is then attempted and
    // reports the real problem.
    std::error_code ec;
    return fs::exists(b, ec) && fs::equivalent(a, b, ec) && !ec;
}

} // namespace

QString guardar_logo(const QString &ruta_origen, const QString &carpeta)
{
    const QDir dir(carpeta_o_programa(carpeta));
    const QString nombre = QStringLiteral("logo") + extension_de(ruta_origen);
    const fs::path origen = ruta_fs(ruta_origen);
    const fs::path destino = ruta_fs(dir.filePath(nombre));

    // If the chosen file already is the stored logo, copying is skipped, but the clean-up below
    // still runs.
    if (!es_el_mismo_archivo(origen, destino)) {
        // Copied beside the destination first and then moved over it in one step: a copy that
        // fails half-way never leaves the shop with a broken logo in place of the old one.
        const fs::path temporal = ruta_fs(dir.filePath(
            QStringLiteral(".logo-%1.tmp").arg(QUuid::createUuid().toString(QUuid::Id128))));
        std::error_code ec;
        // The temporary file is in the destination folder because a rename cannot cross
        // filesystems, and its random name keeps two copies from colliding. Both steps share `ec`,
        // and the rename runs only after a good copy, so one check covers them.
        fs::copy_file(origen, temporal, fs::copy_options::overwrite_existing, ec);
        if (!ec)
            fs::rename(temporal, destino, ec);
        if (ec) {
            // A separate error code, so that the clean-up does not overwrite the cause that is
            // about to be thrown.
            std::error_code ignorado;
            fs::remove(temporal, ignorado);
            throw std::runtime_error(ec.message());
        }
    }
    // Removes logos left under other extensions: after storing logo.png, an old logo.jpg goes if
    // that extension is listed. This comes after the new file is in place, so a failed copy throws
    // before anything is deleted.
    for (const char *ext : EXTENSIONES_LOGO) {
        const QString otro = QStringLiteral("logo") + QLatin1String(ext);
        if (otro == nombre)
            continue;
        std::error_code ignorado; // a file that cannot be deleted stays where it is
        fs::remove(ruta_fs(dir.filePath(otro)), ignorado);
    }
    // Only the bare name is returned, without the folder; cambiar_logo stores it as it is.
    return nombre;
}

bool cambiar_logo(QWidget *padre, Database &db, const QString &carpeta)
{
    const QString ruta = pedir_archivo_para_abrir(
        padre, QStringLiteral("Elegir logo de la tienda"), QDir::currentPath(),
        QStringLiteral(
            "Imágenes (*.png *.jpg *.jpeg *.gif *.bmp *.webp);;Todos los archivos (*.*)"));
    if (ruta.isEmpty())
        return false;
    QString nombre;
    try {
        // Copied before the setting is written, so that logo_path is not pointed at a file whose
        // copy failed.
        nombre = guardar_logo(ruta, carpeta);
    } catch (const std::exception &e) {
        showerror(QStringLiteral("Error"),
                  QStringLiteral("No se pudo copiar la imagen:\n") + texto_del_error(e),
                  padre);
        return false;
    }
    if (!intentar(padre, QStringLiteral("No se pudo cambiar el logo"),
                  [&] { db.set_config(QStringLiteral("logo_path"), nombre); }))
        return false;
    showinfo(QStringLiteral("Logo cambiado"),
             QStringLiteral("El logo nuevo sale en el ticket y en la pantalla de inicio."), padre);
    return true;
}

std::optional<QString> ruta_del_logo(Database &db, const QString &carpeta)
{
    return utilidades::ruta_del_logo(db, carpeta);
}

std::optional<QPixmap> logo_del_negocio(Database &db, double alto, const QString &carpeta)
{
    const std::optional<QString> ruta = ruta_del_logo(db, carpeta);
    if (!ruta)
        return std::nullopt;
    QImageReader lector(*ruta);
    // Must be set before read(): it applies the orientation stored in the image, without which
    // some phone photos would appear turned.
    lector.setAutoTransform(true);
    const QImage imagen = lector.read();
    if (imagen.isNull())
        return std::nullopt;
    // At least 1, since a height below 1 truncates to 0 and scaling to 0 would give an empty
    // image.
    int lado = std::max(1, int(alto));
    const int mayor = std::max(imagen.width(), imagen.height());
    // Limits how far a small image is enlarged, measured on its longer side. If MAXIMO_AGRANDAR
    // were 2, a 50 x 20 image asked for at 130 would get a side of 100 and come out at 100 x 40.
    if (mayor != 0 && lado > MAXIMO_AGRANDAR * mayor)
        lado = int(MAXIMO_AGRANDAR * mayor);
    // Despite the parameter's name, the size bounds both width and height: a 400 x 200 image at
    // 130 becomes 130 x 65.
    return QPixmap::fromImage(
        imagen.scaled(lado, lado, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

QLabel *etiqueta_de_logo(Database &db, int lado, const QString &carpeta, bool oscuro,
                         QWidget *padre)
{
    // Without a readable logo the result is null, so callers must check before adding it to a
    // layout.
    const std::optional<QPixmap> logo = logo_del_negocio(db, lado, carpeta);
    if (!logo)
        return nullptr;
    auto *etiqueta = new QLabel(padre);
    etiqueta->setObjectName(QStringLiteral("logo"));
    etiqueta->setPixmap(*logo);
    etiqueta->setAlignment(Qt::AlignCenter);
    // Sized from the requested side, not from the pixmap, so wide or small logos sit centred in a
    // square of constant size.
    etiqueta->setFixedSize(lado + 2 * AIRE_LOGO, lado + 2 * AIRE_LOGO);
    // The background is white in both themes, which keeps transparent logos on the same ground;
    // only the border follows `oscuro`.
    etiqueta->setStyleSheet(
        QStringLiteral("QLabel { background: #ffffff; border: 1px solid %1; border-radius: 10px; }")
            .arg(oscuro ? QStringLiteral("#4a4a4a") : QStringLiteral("#d8dce3")));
    return etiqueta;
}

Atajos leer_atajos(Database &db)
{
    Atajos atajos;
    // Unread, the shortcuts are not shown as none, which saving would then store: the failure
    // leaves here and the menu says why.
    const QString texto = db.get_config(QString(CLAVE_ATAJOS), QString());
    if (texto.trimmed().isEmpty())
        return atajos;
    // With exceptions turned off, malformed text gives a discarded value and is read as no
    // shortcuts, unlike a failed database read, which propagates.
    const Registro doc = Registro::parse(texto.toStdString(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        return atajos;
    // Looks up the known keys in order, so the list comes out from F1 upwards and other entries in
    // the object are ignored.
    for (int n = 1; n <= TECLAS_DE_ATAJO; ++n) {
        const std::string tecla = "F" + std::to_string(n);
        const QString destino = texto_json_de(doc, tecla.c_str()).value_or(QString());
        if (!destino.isEmpty())
            atajos.append({de_std(tecla), utilidades::_normalizar_destino_atajo(destino)});
    }
    return atajos;
}

QString texto_de_atajos(const Atajos &atajos)
{
    Registro doc = Registro::object();
    // Goes by key rather than by list, which drops keys outside the range. An empty list becomes
    // an empty object, which reads back as no shortcuts.
    for (int n = 1; n <= TECLAS_DE_ATAJO; ++n) {
        const QString tecla = QStringLiteral("F%1").arg(n);
        for (const auto &[k, destino] : atajos)
            if (k == tecla) {
                doc[a_std(tecla)] = a_std(destino);
                // The first entry for a key wins: F3 to "ventas" followed by F3 to "compras"
                // stores "ventas".
                break;
            }
    }
    return de_std(json_con_espacios(doc, true));
}

DialogoAtajos::DialogoAtajos(QWidget *padre, Database &db, const Destinos &destinos)
    : DialogoQueCabe(padre), db_(db)
{
    setWindowTitle(QStringLiteral("Atajos de teclado"));
    poner_icono_ventana(this, QStringLiteral("⌨"));
    setModal(true);
    setMinimumWidth(560);
    setStyleSheet(hoja_de(padre));

    auto *capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(0);
    capa->addWidget(new EncabezadoDeDialogo(QStringLiteral("⌨  Atajos de teclado"), this));

    auto *cuerpo = new QVBoxLayout();
    cuerpo->setContentsMargins(28, 20, 28, 24);
    capa->addLayout(cuerpo);

    auto *pista = new QLabel(
        QStringLiteral("Asigna una pantalla a las teclas F1–F12 que quieras. Es opcional: ninguna "
                       "viene asignada de fábrica. Una misma pantalla se puede asignar a varias "
                       "teclas, y siempre se puede volver a cambiar."),
        this);
    pista->setObjectName(QStringLiteral("ayuda"));
    pista->setWordWrap(true);
    cuerpo->addWidget(pista);
    cuerpo->addSpacing(12);

    // A failed read throws out of the constructor, so the dialog never opens with blank boxes that
    // could be saved over the stored shortcuts.
    const Atajos guardados = leer_atajos(db_);
    auto *rejilla = new QGridLayout();
    for (int n = 1; n <= TECLAS_DE_ATAJO; ++n) {
        // Two keys per row, each taking a label column and a list column: F5 lands in row 2,
        // column 0, and F6 in row 2, column 2.
        const int fila = (n - 1) / 2;
        const int columna = 2 * ((n - 1) % 2);
        auto *etiqueta = new QLabel(QStringLiteral("F%1").arg(n), this);
        etiqueta->setObjectName(QStringLiteral("etiqueta"));
        // The keys of the right column stand clear of the list to their left.
        if (columna > 0)
            etiqueta->setContentsMargins(18, 0, 0, 0);
        auto *lista = new QComboBox(this);
        // The unassigned choice must stay first and carry no data: quitar_todos selects index 0,
        // and atajos() skips entries whose data is invalid.
        lista->addItem(QString(SIN_ASIGNAR), QVariant());
        for (const auto &[destino, texto] : destinos)
            lista->addItem(texto, destino);
        const QString tecla = QStringLiteral("F%1").arg(n);
        for (const auto &[k, destino] : guardados) {
            if (k != tecla)
                continue;
            // A stored destination that is not among those offered gives -1, and the box stays
            // unassigned.
            const int indice = lista->findData(destino);
            if (indice >= 0)
                lista->setCurrentIndex(indice);
        }
        rejilla->addWidget(etiqueta, fila, columna);
        rejilla->addWidget(lista, fila, columna + 1);
        rejilla->setColumnStretch(columna + 1, 1);
        // Stored under n - 1, the same offset atajos() uses to get back from a box to its key.
        listas_[n - 1] = lista;
    }
    cuerpo->addLayout(rejilla);
    cuerpo->addSpacing(18);

    auto *botones = new QHBoxLayout();
    botones->setSpacing(10);
    botones->addStretch(1);
    // Adds each button to the row as it is made, so the order of the calls is the order on screen.
    auto hacer = [this, botones](const QString &texto, const QString &estilo) {
        auto *b = new QPushButton(texto, this);
        b->setMinimumHeight(34);
        b->setCursor(Qt::PointingHandCursor);
        // Inside a QDialog push buttons are auto-default, and Enter could otherwise press one of
        // them.
        b->setAutoDefault(false);
        b->setStyleSheet(estilo);
        botones->addWidget(b);
        return b;
    };
    boton_guardar = hacer(QStringLiteral("Guardar"), estilo_boton(QString(EXITO)));
    boton_quitar_todos = hacer(QStringLiteral("Quitar todos"),
                               estilo_boton(QString(FONDO_ALT), QStringLiteral("#333333")));
    boton_cancelar = hacer(QStringLiteral("Cancelar"),
                           estilo_boton(QString(FONDO_ALT), QStringLiteral("#333333")));
    cuerpo->addLayout(botones);

    connect(boton_guardar, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo guardar"), [this] { guardar(); }));
    connect(boton_quitar_todos, &QPushButton::clicked, this, &DialogoAtajos::quitar_todos);
    connect(boton_cancelar, &QPushButton::clicked, this, &QDialog::reject);
}

Atajos DialogoAtajos::atajos() const
{
    // Reads the boxes and not the database, so the result includes changes not saved yet.
    Atajos elegidos;
    for (int n = 1; n <= TECLAS_DE_ATAJO; ++n) {
        const QVariant destino = listas_[n - 1]->currentData();
        if (destino.isValid() && !destino.toString().isEmpty())
            elegidos.append({QStringLiteral("F%1").arg(n), destino.toString()});
    }
    return elegidos;
}

void DialogoAtajos::quitar_todos()
{
    // Only the boxes change; nothing is stored until the user saves, and cancelling keeps the old
    // shortcuts.
    for (QComboBox *lista : listas_)
        lista->setCurrentIndex(0);
}

void DialogoAtajos::guardar()
{
    try {
        // The whole set is written as one value, replacing the previous one, so a key left
        // unassigned disappears from the configuration.
        db_.set_config(QString(CLAVE_ATAJOS), texto_de_atajos(atajos()));
    } catch (const ErrorValidacion &e) {
        // A validation message is shown as it stands, while other errors get a prefix. Either way
        // the dialog stays open with the choices intact.
        showerror(QStringLiteral("No se pudo guardar"), e.mensaje(), this);
        return;
    } catch (const std::exception &e) {
        showerror(QStringLiteral("No se pudo guardar"),
                  QStringLiteral("No se pudo guardar: %1").arg(texto_del_error(e)), this);
        return;
    }
    // Set before accept(), which emits its signals at once, so a connected handler already sees
    // the flag.
    guardado = true;
    accept();
}
