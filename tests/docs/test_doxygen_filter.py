#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The header filter of the API reference: which comments become whose
documentation. A fault here shows as a description on the wrong name, which
Doxygen's check for undocumented names does not catch.

    test_doxygen_filter.py SOURCE_DIR
"""
import sys
import unittest

sys.path.insert(0, sys.argv.pop(1) + '/docs')
import doxygen_filter  # noqa: E402


def filtered(body):
    return doxygen_filter.filter_header('#pragma once\n// The rules.\n\n' + body).split('\n')


class FilterTest(unittest.TestCase):
    def test_each_form_documents_its_own_name(self):
        cases = [
            # (header text, line expected in the filtered text)
            ('// Does it.\nvoid f();', '/// Does it.'),
            ('int x = 0;  // the x', 'int x = 0;  ///< the x'),
            ('struct S {\n    int size() const { return n; }  // how many\n};',
             '    int size() const { return n; }  ///< how many'),
            ('enum E {\n    kA,  // the first\n};', '    kA,  ///< the first'),
            ('constexpr const char* k = "a//b";  // a path', 'constexpr const char* k = "a//b";  ///< a path'),
        ]
        for text, expected in cases:
            with self.subTest(text=text):
                self.assertIn(expected, filtered(text))

    def test_a_comment_over_several_names_stands_before_their_group(self):
        out = filtered('struct S {\n    // The corners.\n    int a = 0, b = 0;\n};')
        at = out.index('    /// The corners.')
        self.assertEqual(out[at + 1:at + 4], ['    ///@{', '    int a = 0, b = 0;', '    ///@}'])
        out = filtered('int a = 0, b = 0;  // both')
        at = out.index('int a = 0, b = 0;  ///< both')
        self.assertEqual((out[at - 1], out[at + 1]), ('///@{', '///@}'))

    def test_commas_inside_brackets_make_no_group(self):
        out = filtered('// Sums.\nint sum(int a, int b);\nstd::array<int, 2> pair{1, 2};  // two')
        self.assertNotIn('///@{', out)

    def test_remarks_and_bodies_stay_plain_comments(self):
        out = filtered('// A remark on what follows.\n\nvoid f();\n'
                       'inline int g() {\n    // inside the body\n    return 1;  // one\n}\n'
                       '}  // namespace n')
        self.assertIn('// A remark on what follows.', out)
        self.assertIn('    // inside the body', out)
        self.assertIn('    return 1;  // one', out)
        self.assertIn('}  // namespace n', out)
        self.assertFalse([line for line in out[3:] if '///' in line])

    def test_the_opening_block_is_the_files(self):
        out = doxygen_filter.filter_header('#pragma once\n// First.\n// Second.\n\nvoid f();').split('\n')
        self.assertEqual(out[1:4], ['/// \\file', '/// First.', '/// Second.'])


if __name__ == '__main__':
    unittest.main()
