// The window's own process, read from /proc by the benchmarks that count its threads' work.
import fs from 'node:fs';

// The window's own process (not the web process): the one program started with this data folder.
export function windowPid(dataHome) {
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      if (fs.readFileSync(`/proc/${name}/comm`, 'utf8').trim() !== 'lintora') continue;
      if (fs.readFileSync(`/proc/${name}/environ`, 'utf8').split('\0').includes(`XDG_DATA_HOME=${dataHome}`)) return Number(name);
    } catch {
      // a process that ended meanwhile
    }
  }
  throw new Error('the window process was not found');
}

// Name, minor faults and CPU milliseconds (10 ms ticks) of each thread of the process, by thread id.
export function threadUsage(pid) {
  const out = {};
  for (const t of fs.readdirSync(`/proc/${pid}/task`)) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/task/${t}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const name = fs.readFileSync(`/proc/${pid}/task/${t}/comm`, 'utf8').trim();
      out[t] = { name, minflt: Number(fields[7]), cpu: (Number(fields[11]) + Number(fields[12])) * 10 };
    } catch {
      // a thread that ended meanwhile
    }
  }
  return out;
}
