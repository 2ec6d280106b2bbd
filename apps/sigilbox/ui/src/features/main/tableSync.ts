// Keeps the table's highlighted row on the active profile: after the first
// render, whenever the active profile changes, and when the highlighted row goes.

export interface TableSync {
  highlighted: string | undefined;
  lastActive: string | undefined;
  firstRun: boolean;
}

export function initialSync(activeId: string | undefined): TableSync {
  return { highlighted: activeId, lastActive: activeId, firstRun: true };
}

/** The next state, and whether to select the active profile (`select`). */
export function synchronise(
  state: TableSync,
  activeId: string | undefined,
  listedIds: readonly string[],
): { state: TableSync; select: boolean } {
  if (state.firstRun) return { state: { ...state, firstRun: false }, select: true };
  const changed = activeId !== state.lastActive;
  const lastActive = changed ? activeId : state.lastActive;
  const gone = state.highlighted !== undefined && !listedIds.includes(state.highlighted);
  if ((changed && activeId !== state.highlighted) || gone) {
    return { state: { highlighted: activeId, lastActive, firstRun: false }, select: true };
  }
  return { state: { ...state, lastActive }, select: false };
}
