// The three small pictures of the profile table.

export function MarkedBadge() {
  return (
    <svg width="60" height="37" viewBox="0 0 60 37" aria-label="Active profile" role="img">
      <circle cx="30" cy="18.5" r="8.5" fill="#3B63FF" />
      <path d="M26.2 18.7l2.6 2.6 5-5.2" fill="none" stroke="#fff" strokeWidth="1.6" strokeLinecap="round" strokeLinejoin="round" />
    </svg>
  );
}

export function UnmarkedBadge() {
  return (
    <svg width="17" height="17" viewBox="0 0 17 17" aria-label="Inactive profile" role="img">
      <circle cx="8.5" cy="8.5" r="8" fill="none" stroke="#DFE1E5" strokeOpacity="0.5" />
    </svg>
  );
}

export function TrashGlyph() {
  return (
    <svg width="16" height="16" viewBox="0 0 16 16" aria-hidden="true" fill="none" stroke="#fff" strokeWidth="1.2" strokeLinecap="round">
      <path d="M2.5 4h11M6 4V2.5h4V4M4 4l.7 9.5h6.6L12 4M6.7 6.5v5M9.3 6.5v5" />
    </svg>
  );
}
