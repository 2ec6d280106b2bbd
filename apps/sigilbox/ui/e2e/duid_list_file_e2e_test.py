#!/usr/bin/env python3
"""End-to-end test of the creation wizard's DUID list file on the real program, against
the demo SDK service: a file picked in the desktop's own file dialog is read by the
program, and its DUIDs go out in the Brevane distributor request; a file that is not
text is refused in the program's own words; a path the page names without the dialog
is never read.

    duid_list_file_e2e_test.py --app PATH --service PATH --driver PATH --screenshots DIR

It stands on the page helpers of e2e_test.py (the session, the wizard's steps, the
file dialog driven from the X server).
"""

import json
import os

import session
from e2e_test import PageTest

GENERATE = "/api/v1/generateBrevaneCert"
CREATE = "//button[normalize-space()='Create']"


class DuidListFile(PageTest):
    def test_a_page_cannot_read_a_path_it_names_itself(self):
        for path in ("/etc/passwd", os.path.join(self.s.tmp, "passwd")):
            answer = self.s.invoke("read_duid_list_file", {"path": path})
            self.assertEqual(answer.get("err"), "Only a file chosen with Browse can be read as a DUID list", path)

    def test_b_the_chosen_file_completes_the_step_and_its_duids_reach_the_service(self):
        duids = ["DUID-0001", "DUID-0002", "DUID-0003", "DUID-0004"]
        path = os.path.join(self.s.tmp, "lists", "devices.txt")
        os.makedirs(os.path.dirname(path))
        with open(path, "w", newline="") as f:
            f.write(f"{duids[0]}\r\n{duids[1]}, {duids[2]}\n\n{duids[3]}\n")
        handle = self.open_creation_window()
        self.fill_profile_and_author("duid-file", "Brevane")
        self.type("input[aria-label='Distributor password']", "Dist1234")
        self.type("input[aria-label='Confirm distributor password']", "Dist1234")
        self.assertTrue(self.find(CREATE).get_attribute("disabled"), "Create was enabled before a file was chosen")
        self.choose_file("//button[normalize-space()='Browse']", path)
        self.wait(f"return document.querySelector('input[aria-label=\"DUID list file\"]').value === {json.dumps(path)}",
                  "the chosen file did not reach the field", timeout=20)
        self.wait("return !document.evaluate(\"" + CREATE + "\", document, null, 9, null).singleNodeValue.disabled",
                  "Create stayed disabled with the file chosen")
        self.shot("create-duid-list-file")
        self.button("Create")
        self.assertTrue(self.s.wait_for_service(f"requests POST {GENERATE}", 2, timeout=30),
                        "the two Brevane requests did not come")
        distributor = self.s.last_body("POST", GENERATE)
        self.assertEqual(distributor["certificateType"], "distributor")
        self.assertEqual(distributor["duidList"], duids)
        self.wait_text('The Brevane certificate profile "duid-file" has been created successfully')
        self.finish(handle)

    def test_c_a_file_in_another_encoding_is_not_text(self):
        # "CAFÉ" written in Latin-1: the field says so in the program's own words.
        path = os.path.join(self.s.tmp, "latin1.txt")
        with open(path, "wb") as f:
            f.write(b"CAF\xe9")
        handle = self.open_creation_window()
        self.fill_profile_and_author("duid-latin1", "Brevane")
        self.type("input[aria-label='Distributor password']", "Dist1234")
        self.type("input[aria-label='Confirm distributor password']", "Dist1234")
        self.choose_file("//button[normalize-space()='Browse']", path)
        self.wait_text("The DUID list file is not text: line 1", timeout=20)
        self.assertNotIn("exception", self.js("return document.body.innerText"))
        self.assertTrue(self.find(CREATE).get_attribute("disabled"), "Create was enabled with a file that is not text")
        self.shot("create-duid-list-file-not-text")
        self.close_creation_window("[aria-label='Close']", handle)


if __name__ == "__main__":
    session.main()
