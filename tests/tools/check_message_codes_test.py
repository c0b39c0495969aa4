#!/usr/bin/env python3
"""Cases of the message-code check on small trees made here.

    check_message_codes_test.py TOOLS_DIR
"""
import io
import os
import sys
import tempfile
import unittest
from contextlib import redirect_stdout

sys.path.insert(0, sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '../../tools'))
import check_message_codes  # noqa: E402


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'w') as f:
                f.write(text)
        out = io.StringIO()
        with redirect_stdout(out):
            status = check_message_codes.main(root)
        return status, out.getvalue()


class MessageCodeCheck(unittest.TestCase):
    def test_named_codes_and_marked_numbers_pass(self):
        status, out = run({'a/x.cc': 'void f() {\n  send_message(o, kMsgDraw, g(1, 2), h[3]);\n'
                                     '  add_ic(&l, s, r, kMsgSpecial, nullptr);\n'
                                     '  send_message(o, code);\n'
                                     '  send_message(o, 199);  // code by number\n'
                                     '  cls->slots[kMsgDemonDraw] = draw;\n'
                                     '  int slots[3]; slots[0] = c.slots[1];\n'
                                     '  cls->slots[7] = odd;  // code by number\n}\n',
                           'build-asan/gen.cc': 'void g() { send_message(o, 19); }\n'})
        self.assertEqual(status, 0, out)

    def test_bare_numbers_fail_with_file_and_line(self):
        cases = [
            ('a/one.cc', 'void f() { send_message(o, 19); }\n', 'a/one.cc:1: send_message passes the bare code 19'),
            ('a/split.h', 'void f() {\n  send_message(pick(a, b),\n               45, nullptr, &e);\n}\n',
             'a/split.h:3: send_message passes the bare code 45'),
            ('a/list.cc', 'void f() { add_ic(&l, s, r, 0x47, nullptr); }\n', 'a/list.cc:1: add_ic passes the bare code 0x47'),
            ('a/slot.cc', 'void f() {\n  Letter_Class->slots[ 19 ] = draw;\n}\n',
             'a/slot.cc:2: a method slot indexed by the bare code 19'),
        ]
        for path, text, expected in cases:
            with self.subTest(path=path):
                status, out = run({path: text})
                self.assertEqual(status, 1, out)
                self.assertIn(expected, out)


if __name__ == '__main__':
    unittest.main()
