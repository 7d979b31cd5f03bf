/*
 * Supplies the Spanish wording of the about page, the usage tips and the guideline cards as
 * ready-made Qt strings. Each public function owns one table as a function-local static: the first
 * call builds it, and later calls hand back a const reference to that same object. Both card
 * tables are filled through the small helper t, while the about page is written straight into its
 * struct. The tables share no state and depend on no order of calls, so a page can ask for one
 * without the other two being built.
 */
#include "reportes/contenido_ver.h"

namespace contenido_ver {

namespace {

// Builds one card from three UTF-8 literals. The arguments come as icon, title, text, whereas
// Tarjeta declares title, icon, text, so the helper swaps the first two. For example, t("caja",
// "Ponle límite", "…") would give titulo "Ponle límite" and icono "caja". As the three parameters
// have the same type, the compiler cannot notice a title written in the icon's place; the card
// would simply carry the wrong key.
Tarjeta t(const char *icono, const char *titulo, const char *texto)
{
    // The braces fill Tarjeta by position, so this order must follow the order of its fields: if
    // two of them trade places in the struct, this line still compiles and mixes up the values.
    // fromUtf8 is needed because the literals hold accents and signs such as "ó", which takes two
    // bytes in UTF-8 but must become a single QChar; read as Latin-1 it would come out as two
    // wrong characters. The source must therefore stay saved and compiled as UTF-8.
    return {QString::fromUtf8(titulo), QString::fromUtf8(icono), QString::fromUtf8(texto)};
}

} // namespace

// Returns the text of the about page. Keeping the object inside a function, instead of at
// namespace scope, means it is ready whenever it is first asked for, even from the constructor of
// another global object, since the order in which globals of different sources are built is not
// fixed.
const Nosotros &NOSOTROS()
{
    // Filled by position in the order of Nosotros: brand, its subtitle, the paragraphs, mission
    // title, mission text and closing line. The inner braces make the QStringList, so a further
    // paragraph is one more element there and needs no new field. All the other fields are
    // QString, so two swapped entries still compile and show up only on the page. QStringLiteral
    // lays the text out as UTF-16 at compile time, so unlike t there is no conversion when the
    // object is built. If two threads make the first call together, one builds it and the other
    // waits.
    static const Nosotros nosotros{
        QStringLiteral("Quorvel"),
        QStringLiteral("Creadores de software"),
        {QStringLiteral("Quorvel es un equipo pequeño que hace programas para negocios de todos los días: papelerías, tiendas y mostradores donde cada venta cuenta. Escuchamos a quienes atienden detrás del mostrador y convertimos lo que nos cuentan en herramientas sencillas."),
         QStringLiteral("Cada sistema que hacemos se prueba a fondo antes de llegar a tus manos: probamos cada cobro al centavo, cada corte de caja y cada respaldo, en computadoras modestas y en pantallas pequeñas, para que funcione igual el primer día que después de años de uso.")},
        QStringLiteral("Nuestra misión"),
        QStringLiteral("Mejorar con cada sistema y con cada versión: aprender de lo que nos dicen nuestros usuarios, corregir lo que falle y sumar lo que les ahorre tiempo, sin complicar lo que ya funciona."),
        QStringLiteral("Queremos ser los mejores ayudando a que tu tienda venda, cobre y crezca."),
    };
    // The reference stays valid until static objects are destroyed at program exit, so a caller
    // may keep it but should not read it from the destructor of an object that outlives this one.
    // Binding the result to a const reference avoids copying the struct.
    return nosotros;
}

// Gives the tip cards in the order they are written below, which is the order a reader of the
// vector meets them. The icon key does not identify a card: "caja", "ventas" and "alertas", among
// others, are each used by several tips. Code that must tell cards apart needs the title or the
// position, and a position changes as soon as a tip is inserted before it.
const std::vector<Tarjeta> &CONSEJOS_SISTEMA()
{
    // Each entry becomes a temporary Tarjeta in an initializer list, and the vector then copies
    // it; the copies are cheap because QString shares its data. To add a tip, one more t(...)
    // entry is enough, with its paragraph in a single literal and no line break, as the card type
    // asks. The names of menus and screens inside the texts, such as "Configuración › Ticket", are
    // plain words tied to nothing: when a screen is renamed, the sentence has to be changed here
    // by hand. The same goes for figures quoted as examples, such as the ranges 1 to 50 and 51 to
    // 100.
    static const std::vector<Tarjeta> tarjetas{
        t("ventas", "Busca productos sin tocar el mouse",
          "En la pantalla de Ventas el cursor ya está en el buscador: escribe o escanea el código y pulsa Enter para agregarlo al carrito. Con las flechas eliges entre los resultados y con el atajo de cobro terminas la venta sin soltar el teclado."),
        t("espera", "Deja una venta a medias y retómala después",
          "Si un cliente se acuerda de algo más, pon su venta en espera y atiende al siguiente. Cuando vuelva, abre las ventas en espera y retómala tal como la dejaste, con todos sus productos y cantidades."),
        t("atajos", "Personaliza tus atajos de teclado",
          "En Configuración › Atajos de teclado puedes cambiar la tecla de cada acción: cobrar, buscar, poner en espera o abrir la caja. Elige las que te resulten cómodas; el sistema te avisa si una tecla ya está ocupada."),
        t("alertas", "Revisa las alertas de inventario seguido",
          "La pantalla de Alertas te muestra los productos que llegaron a su mínimo o que ya se agotaron. Revísala cada mañana para pedir a tiempo y no quedarte sin lo que más se vende."),
        t("caja", "Abre y cierra el turno de caja siempre",
          "Al empezar el día abre el turno con el fondo que hay en la caja y al terminar ciérralo contando el efectivo. Así el corte te dice cuánto debía haber, cuánto hay y si sobró o faltó dinero."),
        t("respaldo", "Haz respaldos de la base de datos seguido",
          "Desde el menú Base de datos puedes sacar un respaldo en un momento. Guárdalo en una memoria USB o en la nube: si la computadora falla, con ese archivo recuperas tus ventas, productos y clientes."),
        t("permisos", "Ajusta qué puede hacer cada cajero",
          "En Empleados eliges los permisos de cada persona: quién puede hacer devoluciones, dar descuentos, ver reportes o cambiar precios. Dale a cada cajero solo lo que necesita para su trabajo."),
        t("estilo", "El sistema se ve como tú quieras",
          "En Configuración › Apariencia cambias el color principal, el tema claro u oscuro y el tamaño de letra. Pon los colores de tu tienda y una letra que se lea bien desde la caja."),
        t("impresion", "Configura el ticket antes de imprimir",
          "En Configuración › Ticket eliges la impresora, el ancho del papel, el logo y los textos de encabezado y pie. Imprime un ticket de prueba para ver que todo quede en su lugar antes de vender."),
        t("ejemplo", "Practica con la BD de ejemplo, sin riesgo",
          "Si quieres aprender o enseñar a un cajero nuevo, abre la base de datos de ejemplo. Ahí puedes vender, devolver y hacer cortes sin tocar tus datos reales; luego vuelves a la tuya."),
        t("correo", "Envía tus reportes por correo o WhatsApp",
          "Cualquier reporte que veas en la vista previa se puede mandar como PDF por correo o compartir por WhatsApp. Así tu contador o tu socio lo reciben sin que tengas que imprimirlo."),
        t("correo", "Guarda el correo de la tienda y ahórrate escribirlo cada vez",
          "En Configuración › Correo guarda la cuenta de la tienda y su contraseña de aplicación. A partir de ahí los reportes y comprobantes salen desde esa cuenta sin que la escribas de nuevo."),
        t("destello", "Optimiza y limpia tu sistema de vez en cuando",
          "En el menú Base de datos está la opción para optimizar y depurar. Compacta el archivo y quita lo que ya no necesitas, así el sistema sigue rápido aunque lleves años vendiendo."),
        t("ventas", "Busca productos por nombre, no solo por código",
          "Si el producto no tiene código o la etiqueta se borró, escribe parte de su nombre en el buscador de Ventas. Verás la lista de coincidencias con su precio y existencia para elegir el correcto."),
        t("ejemplo", "Elige un proveedor en Compras y ve sus productos al instante",
          "En la pantalla de Compras, al elegir un proveedor aparecen solo los productos que te surte. Así armas el pedido más rápido y no mezclas lo de un proveedor con lo de otro."),
        t("monitor", "Revisa si tu equipo cumple los requisitos",
          "En Ver › Compatibilidad con el sistema la computadora se mide sola: sistema, memoria, disco y pantalla. Te dice si cumple lo mínimo o lo recomendado y qué conviene mejorar."),
        t("caja", "Cobra con tu terminal física sin salir del sistema",
          "Si tienes una terminal de Mercado Pago o Stripe, configúrala una vez y al cobrar con tarjeta el monto se manda solo a la terminal. El sistema espera la respuesta y registra el pago."),
        t("caja", "Lo que te deben se ve desde arriba, siempre",
          "El total que te deben tus clientes por fiado se ve siempre en la parte de arriba de la ventana. En Clientes puedes ver quién debe, cuánto y registrar sus abonos con su comprobante."),
        t("ventas", "Cada color es su producto, y el color va en su campo",
          "Si vendes la misma pluma en azul, negro y rojo, da de alta cada color como su propio producto y escribe el color en su campo. Así sabes cuántas te quedan de cada una y cuál se vende más."),
        t("impresion", "Las copias bajan de precio solas",
          "A las copias e impresiones puedes ponerles precios por volumen: de 1 a 50, de 51 a 100 y así. Al cobrar, el sistema aplica solo el precio que corresponde a la cantidad."),
        t("caja", "Las listas escolares, armadas de una vez",
          "Guarda la lista de útiles de cada escuela y grado. Cuando llegue un papá con su lista, la cargas en la venta de un solo paso y solo quitas lo que ya tenga."),
        t("ventas", "El plástico para forrar se vende por metro",
          "Los productos que se venden por metro, como el plástico para forrar, aceptan cantidades con decimales. Escribe 1.5 y el sistema cobra metro y medio y lo descuenta del inventario."),
        t("ventas", "Compra la caja, vende la pieza",
          "Si compras lápices por caja y los vendes sueltos, indica cuántas piezas trae la caja. Al recibir la compra el inventario sube en piezas y en Ventas cobras pieza por pieza."),
        t("alertas", "Si lo quieres, el sistema vigila las caducidades",
          "Para pegamentos, tintas o pilas puedes activar la fecha de caducidad. El sistema te avisa en Alertas de lo que está por vencer para que lo vendas primero o lo regreses."),
        t("monitor", "Cobra en dos cajas con el mismo inventario",
          "Con una segunda computadora en la misma red puedes abrir otra caja. Las dos venden al mismo tiempo y descuentan del mismo inventario, sin contar dos veces un producto."),
        t("espera", "Si se cae el WiFi, la terminal sigue vendiendo",
          "Si la red falla, la segunda caja sigue cobrando y guarda sus ventas. Cuando vuelve la conexión las manda a la caja principal y el inventario queda al día solo."),
        t("alertas", "Arma la lista de compra antes de ir con el proveedor",
          "Con los productos bajo su mínimo el sistema te arma la lista de lo que hay que pedir, por proveedor. Imprímela o mándala por WhatsApp y llega con el proveedor sabiendo qué comprar."),
        t("destello", "El engargolado y el enmicado también se cobran",
          "Da de alta tus servicios, como engargolado, enmicado o impresión, como productos sin inventario. Así quedan en el ticket y en tus reportes igual que cualquier venta."),
        t("caja", "Una devolución se hace con el ticket en la mano",
          "Para devolver, busca la venta por el número de su ticket y elige qué productos regresan. El dinero sale de la caja, el producto vuelve al inventario y todo queda registrado."),
        t("destello", "El 2x1 se pone una vez, para toda la categoría",
          "En Promociones puedes poner un 2x1 o un descuento a toda una categoría con sus fechas. Al vender, el sistema lo aplica solo a cada producto de esa categoría mientras dure."),
        t("alertas", "Recargas y pagos de servicios: el sistema NO hace la operación",
          "El sistema solo registra lo que cobraste por una recarga o un pago de servicio. La operación la haces en el portal o la terminal de tu proveedor; revisa que se haya hecho antes de dar el ticket."),
        t("permisos", "Ponle límite al fiado",
          "A cada cliente puedes ponerle un límite de crédito. Si una venta a fiado lo pasaría, el sistema te avisa y no la deja pasar, así nadie te queda a deber más de lo que decidiste."),
        t("monitor", "El teléfono de la tienda: Velostra Móvil",
          "Con Velostra Móvil el teléfono de la tienda se vuelve una caja más y un lector de códigos. Sirve para cobrar en el mostrador, recibir mercancía y revisar precios en el pasillo."),
        t("destello", "El teléfono se vincula UNA vez, no cada día",
          "Vincula el teléfono escaneando el código que muestra la computadora. Lo haces una sola vez; después el teléfono se conecta solo cada vez que está en la red de la tienda."),
        t("ventas", "Recibe el pedido con el teléfono en la mano",
          "Cuando llegue el proveedor, escanea cada producto con el teléfono y escribe cuántos llegaron. Al terminar, la compra se registra en la computadora y el inventario sube."),
        t("estilo", "Si el código no existe, se da de alta ahí mismo",
          "Si escaneas un código que el sistema no conoce, puedes darlo de alta en ese momento con su nombre y precio, sin ir a la computadora ni dejar al cliente esperando."),
        t("caja", "Lo que llega del teléfono entra solo, y queda firmado",
          "Las ventas y compras que hace el teléfono llegan a la computadora por su cuenta. Cada una va firmada por el teléfono vinculado, así sabes de dónde vino y que nadie la cambió en el camino."),
        t("respaldo", "El teléfono se abre con PIN, y lo que viaja va cifrado",
          "La app pide el PIN del empleado para abrirse y todo lo que manda a la computadora viaja cifrado. Si alguien toma el teléfono sin el PIN, no puede vender ni ver tus datos."),
        t("ventas", "Cada color, con su código, también en el teléfono",
          "En el teléfono cada color de un producto sigue siendo su propio producto con su código. Al escanearlo aparece el color correcto y se descuenta de su propio inventario."),
        t("impresion", "Las copias, al precio de su volumen en el teléfono",
          "Los precios por volumen de las copias también se aplican al cobrar desde el teléfono. Escribe la cantidad y la app pone el precio que corresponde, igual que en la computadora."),
        t("caja", "La app también cobra, y el cliente se lleva su comprobante",
          "Desde el teléfono puedes cobrar una venta completa y mandarle al cliente su comprobante por WhatsApp o mostrarle el resumen en la pantalla."),
        t("espera", "Sin WiFi, el teléfono sigue trabajando",
          "Si el teléfono pierde la red, guarda lo que vendes y lo manda en cuanto vuelva la conexión. Revisa que se haya enviado todo antes de cerrar el turno."),
        t("alertas", "En el teléfono se cobra de contado, sin promociones",
          "Desde el teléfono solo se cobra de contado y sin promociones. Las ventas a fiado, con descuento o con 2x1 hazlas en la computadora de la caja."),
        t("permisos", "Los clientes, también desde el teléfono",
          "Puedes buscar y dar de alta clientes desde el teléfono con su nombre y teléfono. Quedan en la misma lista de Clientes de la computadora."),
    };
    // The vector is const and is not resized after it is built, so references, pointers and
    // indexes to its cards hold for as long as the vector itself, and several threads can read it
    // at once without a lock. A caller that wants to filter or reorder the tips has to work on its
    // own copy.
    return tarjetas;
}

// Gives the guideline cards, on tax invoicing and on connecting card terminals, in the same card
// form as the tips, so code that handles one vector can handle the other. The icon keys used here
// ("permisos", "caja" and "destello") also appear among the tips, so this table asks for no icon
// that the other does not already need.
const std::vector<Tarjeta> &LINEAMIENTOS_SISTEMA()
{
    // The order carries meaning, since later cards lean on earlier ones. The advice to work with
    // an accountant comes first, then what a CFDI is, then what is needed to issue one. That third
    // card explains what a PAC is, and the fourth speaks of the PAC account as something already
    // known. Moving the fourth above the third would leave the term unexplained. The last two, on
    // payment terminals, do not depend on the others and can move freely.
    static const std::vector<Tarjeta> tarjetas{
        t("permisos", "Mi recomendación honesta",
          "El sistema lleva los registros internos de tu tienda: ventas, caja, inventario y clientes. Cumplir con el SAT es otra cosa y necesita a un contador. Apóyate en uno que revise tus números y tus declaraciones; el sistema le da la información ordenada."),
        t("caja", "¿Qué es CFDI y por qué le aplica a tu negocio?",
          "El CFDI es la factura electrónica que pide el SAT. Si un cliente te pide factura, tienes que emitirla con tus datos fiscales y timbrarla con un proveedor autorizado. Tus ventas al público en general también se reportan en una factura global."),
        t("permisos", "Qué necesitas antes de poder implementarlo",
          "Para facturar necesitas tu RFC y tu régimen fiscal, tu certificado de sello digital (CSD) que tramitas en el SAT, y un contrato con un PAC, el proveedor que timbra tus facturas. Tu contador te ayuda con los tres."),
        t("destello", "Lo que el sistema sí puede hacer por ti",
          "Con tu cuenta del PAC configurada en Configuración › Facturación, el sistema arma la factura de una venta con los datos del cliente, la manda a timbrar y guarda el XML y el PDF para que se los entregues."),
        t("caja", "Cómo conseguir tu Access Token real de Mercado Pago",
          "Entra al sitio de desarrolladores de Mercado Pago con la cuenta de tu negocio, abre Tus integraciones, crea una aplicación y en Credenciales de producción copia el Access Token. Pégalo en la configuración de la terminal; no lo compartas con nadie."),
        t("caja", "Stripe Terminal: solo funciona con ciertos lectores",
          "En el panel de desarrolladores de Stripe, en Claves de API, encuentras tu clave secreta. Stripe Terminal solo trabaja con sus lectores certificados, como el BBPOS WisePOS E o el Stripe Reader S700; otros lectores de tarjeta no se conectan."),
    };
    // Built apart from the tips: asking for these cards leaves the other vector unbuilt if nobody
    // has needed it yet. The result is a reference to the one stored table, so repeated calls cost
    // no new strings and give the same address each time.
    return tarjetas;
}

} // namespace contenido_ver
