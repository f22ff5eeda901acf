"""Outside Modbus master for the simulated drive: reads and writes through
pymodbus and prints one "name value" line per result. Exit code 0 when every
request got an answer (exceptions included)."""
import sys

from pymodbus.client import ModbusSerialClient


def main(port):
    client = ModbusSerialClient(port=port, baudrate=115200, parity="N", stopbits=2, bytesize=8, timeout=1)
    if not client.connect():
        print("connect failed")
        return 1
    out = []
    rr = client.read_holding_registers(0x0100, 1, slave=1)
    out.append(("type", rr.registers[0]))
    rr = client.read_holding_registers(0x303F, 2, slave=1)
    out.append(("fault", "%04X%04X" % (rr.registers[0], rr.registers[1])))
    rr = client.write_register(0x2002, 1, slave=1)
    out.append(("estop", int(not rr.isError())))
    rr = client.write_registers(0x310A, [11, 60], slave=1)
    out.append(("scope", int(not rr.isError())))
    rr = client.read_holding_registers(0x7777, 1, slave=1)
    out.append(("unknown", rr.exception_code if rr.isError() else -1))
    client.close()
    for name, value in out:
        print(name, value)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
