#!/usr/bin/env python3
"""The layer check, run on a fixture tree with uses planted against each rule."""

import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "scripts", "check-layers.py")


def run(root):
    done = subprocess.run([sys.executable, SCRIPT, "--root", root], capture_output=True, text=True)
    return done.returncode, done.stdout


class LayerCheck(unittest.TestCase):
    def test_each_planted_use_is_named_with_its_rule_and_nothing_else(self):
        code, out = run(os.path.join(HERE, "layer_fixture"))
        self.assertEqual(code, 1, out)
        found = sorted(line for line in out.splitlines() if line.startswith("src/"))
        self.assertEqual(found, [
            'src/core/db/database.cpp:4: #include "infrastructure/mikrotik/client.h"',
            'src/engines/batch/upward.cpp:4: #include "features/vault/vault_screen.h"',
            'src/features/print_studio/Screen.qml:3: import Tavix.Home',
            'src/features/print_studio/uses_vault.cpp:4: #include "features/vault/vault_screen.h"',
            'src/host/main.cpp:2: #include "app/application.h"',
        ])
        self.assertIn("engines may not use features, a higher layer", out)
        self.assertIn("core may not use infrastructure, a higher layer", out)
        self.assertIn("features may not use app, a higher layer", out)
        self.assertIn("feature print_studio may use feature vault only through a header marked "
                      "'// Public face:'", out)
        self.assertIn("the host program uses only host/", out)
        self.assertIn("layer check: 5 use(s)", out)

    def test_the_source_tree_keeps_its_layers(self):
        code, out = run(os.path.join(HERE, "..", ".."))
        self.assertEqual(code, 0, out)


if __name__ == "__main__":
    unittest.main()
