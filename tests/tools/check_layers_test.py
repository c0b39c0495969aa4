#!/usr/bin/env python3
"""Cases of the layer check on small trees made here.

    check_layers_test.py TOOLS_DIR
"""
import io
import os
import sys
import tempfile
import unittest
from contextlib import redirect_stdout

sys.path.insert(0, sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '../../tools'))
import check_layers  # noqa: E402

TOP = 'set(ORVANE_FOLDERS\n  platform low mid high)\n'
PLATFORM = 'foreach(layer screen gfx)\n  add_subdirectory(${layer})\nendforeach()\n'
README = ('# x\n\n## Layout\n\n| folder | what |\n|---|---|\n'
          '| `platform/screen/` | s |\n| `platform/gfx/` | g |\n| `low/` | l |\n| `mid/` | m |\n'
          '| `high/` | h |\n| `tests/` | t |\n\n## Next\n\n| `other/` | not the layout |\n')


def make_tree(root, files):
    base = {'CMakeLists.txt': TOP, 'platform/CMakeLists.txt': PLATFORM, 'README.md': README,
            'platform/screen/s.h': '', 'platform/gfx/g.h': '#include "platform/screen/s.h"\n',
            'low/l.h': '#include <vector>\n#include "platform/gfx/g.h"\n', 'mid/m.cc': '#include "low/l.h"\n',
            'high/h.cc': '#include "mid/m.h"\n#include "high/other.h"\n#include "local.h"\n'}
    base.update(files)
    for path, text in base.items():
        if text is None:
            continue
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w') as f:
            f.write(text)


def run(files):
    with tempfile.TemporaryDirectory() as root:
        make_tree(root, files)
        out = io.StringIO()
        with redirect_stdout(out):
            status = check_layers.main(['check_layers.py', root])
        return status, out.getvalue()


class LayerCheck(unittest.TestCase):
    def test_a_tree_whose_includes_run_down_passes(self):
        status, out = run({})
        self.assertEqual(status, 0, out)
        self.assertIn('5 layers', out)

    def test_includes_that_run_up_fail_with_file_and_line(self):
        cases = [
            ('low/up.cc', '// x\n#include "mid/m.h"\n', 'low/up.cc:2: low/ includes "mid/m.h" of mid/'),
            ('low/deep/up.h', '#include "high/h.h"\n', 'low/deep/up.h:1: low/ includes "high/h.h"'),
            ('platform/screen/up.cc', '#include "platform/gfx/g.h"\n', 'platform/screen/ includes'),
            ('platform/gfx/up.cc', '  #  include "core_stub/x.h"\n#include "low/l.h"\n', 'platform/gfx/ includes "low/l.h"'),
        ]
        for path, text, expected in cases:
            with self.subTest(path=path):
                status, out = run({path: text})
                self.assertEqual(status, 1, out)
                self.assertIn(expected, out)

    def test_the_readme_table_must_list_the_layers_in_their_order(self):
        swapped = README.replace('| `low/` | l |\n| `mid/` | m |', '| `mid/` | m |\n| `low/` | l |')
        missing = README.replace('| `high/` | h |\n', '')
        for name, text in [('swapped', swapped), ('missing', missing)]:
            with self.subTest(name):
                status, out = run({'README.md': text})
                self.assertEqual(status, 1, out)
                self.assertIn('README.md: the Layout table lists', out)


if __name__ == '__main__':
    unittest.main()
