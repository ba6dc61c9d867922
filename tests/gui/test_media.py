"""A site playing media through the Media Session API shows in the
desktop's media controls (MPRIS) under the app's name, and the controls
reach the page. The engine publishes the player from the page's sandboxed
process: the bus is reached at a path, and GStreamer plays into its fake
audio sink where no sound server runs."""

import io
import math
import os
import struct
import subprocess
import unittest
import wave

import harness
from test_site_tab import SiteAppCase


def tone():
    """Thirty seconds of 440 Hz, as a WAV file: long enough to be playing
    throughout (a loop would ask the site for ranges, which it does not serve)."""
    rate = 8000
    frames = b"".join(struct.pack("<h", int(12000 * math.sin(2 * math.pi * 440 * n / rate)))
                      for n in range(rate * 30))
    out = io.BytesIO()
    with wave.open(out, "wb") as sound:
        sound.setnchannels(1)
        sound.setsampwidth(2)
        sound.setframerate(rate)
        sound.writeframes(frames)
    return out.getvalue()


PLAYER = """<html><head><title>Music</title></head><body>
<button id="play" style="position: fixed; left: 0; top: 0">Play</button>
<script>
window.heard = [];
const audio = window.audio = new Audio("/tone.wav");
document.getElementById("play").onclick = () => {
  audio.play();
  navigator.mediaSession.metadata = new MediaMetadata({title: "Tone", artist: "Sine"});
  for (const action of ["play", "pause"]) {
    navigator.mediaSession.setActionHandler(action, () => {
      window.heard.push(action);
      if (action === "pause") audio.pause(); else audio.play();
    });
  }
};
</script></body></html>"""

MPRIS = "org.mpris.MediaPlayer2"


class MediaControls(SiteAppCase):
    PAGES = {"/": PLAYER, "/tone.wav": harness.Answer(tone(), "audio/wav")}
    BUS_IN_RUNTIME_DIR = True
    QUIET = {"GST_PLUGIN_FEATURE_RANK": "fakeaudiosink:MAX,pulsesink:NONE,alsasink:NONE,openalsink:NONE"}

    def gdbus(self, *args):
        done = subprocess.run(["gdbus", "call", "--session", *args], env={**os.environ, **self.bus.env()},
                              capture_output=True, text=True, timeout=30)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout

    def players(self):
        names = self.gdbus("--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
                           "--method", "org.freedesktop.DBus.ListNames")
        return [name.strip(" '[]()") for name in names.split(",") if MPRIS + "." in name]

    def get(self, player, interface, name):
        return self.gdbus("--dest", player, "--object-path", "/org/mpris/MediaPlayer2", "--method",
                          "org.freedesktop.DBus.Properties.Get", interface, name)

    def test_the_player_carries_the_apps_name_and_its_controls_reach_the_page(self):
        running = self.start(**self.QUIET)
        self.assertEqual(self.players(), [])
        running.driver.click("#play")
        player = harness.wait_for(self.players, what="a media player on the bus", detail=running.program.output)[0]
        app_id = "com.vellmark.Tab" + str(self.apps)
        self.assertTrue(player.startswith(f"{MPRIS}.{app_id}."), player)
        self.assertIn(f"'{self.title}'", self.get(player, MPRIS, "Identity"))
        harness.wait_for(lambda: "'Playing'" in self.get(player, MPRIS + ".Player", "PlaybackStatus"),
                         what="playing")
        self.assertIn("'Tone'", self.get(player, MPRIS + ".Player", "Metadata"))

        # The media keys' Pause, as the desktop sends it.
        self.gdbus("--dest", player, "--object-path", "/org/mpris/MediaPlayer2", "--method", MPRIS + ".Player.Pause")
        harness.wait_for(lambda: running.driver.execute("return window.heard") == ["pause"],
                         what="the page to hear the pause")
        harness.wait_for(lambda: "'Paused'" in self.get(player, MPRIS + ".Player", "PlaybackStatus"),
                         what="paused")


if __name__ == "__main__":
    unittest.main()
