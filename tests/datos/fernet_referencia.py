# Independent side of the envelope tests: Python's cryptography Fernet and json.
# Reads one JSON request on stdin, writes one JSON answer on stdout.
import base64, hashlib, json, sys
from cryptography.fernet import Fernet, InvalidToken

def canonico(v):
    return json.dumps(v, sort_keys=True, separators=(',', ':'), ensure_ascii=False)

def llave(clave):
    return base64.urlsafe_b64encode(hashlib.sha256(clave.encode('utf-8')).digest())

pedido = json.loads(sys.stdin.buffer.read().decode('utf-8'))
respuesta = {}
if pedido['accion'] == 'canonicos':
    respuesta['textos'] = [canonico(json.loads(t)) for t in pedido['textos']]
elif pedido['accion'] == 'abrir':
    f = Fernet(llave(pedido['clave']))
    try:
        claro = f.decrypt(pedido['carga'].encode('ascii'))
        respuesta['claro'] = claro.decode('utf-8')
        respuesta['canonico'] = canonico(json.loads(claro.decode('utf-8')))
    except InvalidToken:
        respuesta['error'] = 'InvalidToken'
elif pedido['accion'] == 'sellar':
    f = Fernet(llave(pedido['clave']))
    respuesta['llave'] = llave(pedido['clave']).decode('ascii')
    respuesta['cargas'] = [f.encrypt(canonico(json.loads(t)).encode('utf-8')).decode('ascii')
                           for t in pedido['textos']]
sys.stdout.buffer.write(json.dumps(respuesta, ensure_ascii=True).encode('ascii'))
