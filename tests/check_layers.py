#!/usr/bin/env python3
"""scripts/check-layers on small trees: each case plants one include and says whether the check
must refuse it. The last case runs it on this checkout, which must pass.

usage: check_layers.py CHECK_LAYERS SOURCE_ROOT
"""
import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = sys.argv[1]
SOURCE = sys.argv[2]
del sys.argv[1:3]

# (file, line it holds, refused?)
CASES = [
    ("snmp/Client.cpp", '#include "discovery/Stages.h"', True),
    ("discovery/Stage.cpp", '#include "snmp/vtSNMPLib.h"', False),
    ("discovery/Stage.cpp", '#include "sweep/Sweep.h"', True),
    ("store/Store.cpp", '#include "discovery/DataModel.h"', True),
    ("platform/Thing.cpp", '#include "snmp/vtSNMPLib.h"', True),
    ("app/Rows.cpp", '#include "gui/Main.h"', True),
    ("app/Rows.cpp", "#include <QString>", True),
    ("cli/Format.cpp", "#include <QtCore/QString>", True),
    ("cli/Format.cpp", '#include "app/TreeRows.h"', False),
    ("sweep/Sweep.cpp", "#include <openssl/evp.h>", True),
    ("snmp/Usm.cpp", "#include <openssl/evp.h>", False),
    ("discovery/Store.cpp", "#include <sqlite3.h>", True),
    ("platform/database/Sqlite.cpp", "#include <sqlite3.h>", False),
    ("gui/Main.cpp", "#include <QWidget>", False),
    ("gui/Main.cpp", '#include "cli/CliOptions.h"', True),
    ("batchrun/Main.cpp", '#include "gui/Main.h"', True),
    ("tools/TestAgent.cpp", '#include "discovery/Stages.h"', True),
    ("tools/demo/shot.cpp", '#include "gui/Main.h"', False),
    ("tests/test_x.cpp", '#include "gui/Main.h"', False),
    ("cli/Map.cpp", "#include <gvc.h>", True),
    ("map/NetworkMap.cpp", "#include <gvc.h>", False),
    ("map/NetworkMap.cpp", '#include "cli/CliOptions.h"', True),
]


class Layers(unittest.TestCase):
    def run_check(self, root):
        return subprocess.run([CHECK, str(root)], capture_output=True, text=True)

    def test_cases(self):
        for path, line, refused in CASES:
            with self.subTest(path=path, line=line), tempfile.TemporaryDirectory() as tmp:
                f = pathlib.Path(tmp, path)
                f.parent.mkdir(parents=True)
                f.write_text("// a file\n" + line + "\n")
                result = self.run_check(tmp)
                self.assertEqual(result.returncode, 1 if refused else 0, result.stderr)
                if refused:
                    # The message names the file, its line and the include.
                    self.assertIn(f"{path}:2:", result.stderr)
                    self.assertIn(line.split(None, 1)[1].strip('"<>'), result.stderr)

    def test_this_checkout(self):
        result = self.run_check(SOURCE)
        self.assertEqual(result.returncode, 0, result.stderr)


if __name__ == "__main__":
    unittest.main()
