// A real zavrel-feedback for the browser tests (ZAVREL_FEEDBACK names the
// program; scripts/test-web.sh builds it): on loopback, a database and an
// operators' token of its own in a temporary folder, and its listing read
// as an operator reads it.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import net from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";

const program = process.env.ZAVREL_FEEDBACK;
const token = "web-tests-3f9c-token";

// A loopback port nothing listens on (a service may be started there later).
export function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.on("error", reject);
    probe.listen(0, "127.0.0.1", () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

export class FeedbackService {
  constructor() {
    this.folder = mkdtempSync(path.join(tmpdir(), "zavrel-web-feedback-"));
    writeFileSync(path.join(this.folder, "token"), token + "\n", { mode: 0o600 });
    this.child = null;
  }

  // Starts the program on `port` (0: a free one) with the extra options;
  // resolves once it listens. The database stays from one start to the next.
  start(port, options = []) {
    if (!program) throw new Error("ZAVREL_FEEDBACK names no zavrel-feedback program");
    const args = ["--listen", `127.0.0.1:${port}`, "--db", path.join(this.folder, "feedback.db"),
                  "--token-file", path.join(this.folder, "token"), ...options];
    return new Promise((resolve, reject) => {
      const child = spawn(program, args, { stdio: ["ignore", "ignore", "pipe"] });
      this.child = child;
      let said = "";
      let listening = false;
      child.stderr.on("data", (chunk) => {
        said += String(chunk);
        const m = /listening on (?:http:\/\/)?127\.0\.0\.1:(\d+)/.exec(said);
        if (m && !listening) {
          listening = true;
          this.url = `http://127.0.0.1:${m[1]}`;
          resolve(this.url);
        }
      });
      child.on("exit", (code) => {
        if (this.child === child) this.child = null;
        if (!listening) reject(new Error(`zavrel-feedback stopped (${code}): ${said}`));
      });
    });
  }

  async stop() {
    const child = this.child;
    this.url = undefined;
    if (!child) return;
    await new Promise((resolve) => {
      child.once("exit", resolve);
      child.kill("SIGTERM");
    });
  }

  // Every stored record, oldest first: {id, key, receivedAt, record}.
  async records() {
    const all = [];
    for (let after = 0; ;) {
      const answer = await fetch(`${this.url}/api/feedback?limit=1000&after=${after}`,
                                 { headers: { Authorization: `Bearer ${token}` } });
      if (answer.status !== 200) throw new Error(`the listing answered ${answer.status}: ${await answer.text()}`);
      const page = await answer.json();
      all.push(...page.records);
      if (page.next === null) return all;
      after = page.next;
    }
  }

  async remove() {
    await this.stop();
    rmSync(this.folder, { recursive: true, force: true });
  }
}
