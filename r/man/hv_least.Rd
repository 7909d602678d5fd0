\name{hv_least}
\alias{hv_least}
\title{The least contributor of a front}
\description{
  The point whose loss costs the front the least volume, and that volume:
  the point that selection by hypervolume drops first.
}
\usage{
hv_least(x, ref = NULL, maximise = TRUE, fast = TRUE, threads = NULL)
}
\arguments{
  \item{x, ref, maximise, threads}{the front, as \code{\link{hv}} takes
    them.}
  \item{fast}{\code{TRUE}: from the fast engine's contributions, as the
    command line's \option{-f --least}; from seven to ten objectives not
    every contribution is computed, only enough to know the least.
    \code{FALSE}: from the default engine's, as \option{--least}.}
}
\value{
  A list of two:
  \item{row}{the row of the least contributor among the points that no
    other point dominates (the first of equal ones), counted from 1 and
    named by its row name where \code{x} has row names, as
    \code{\link{which}} names what it finds: the same row as the
    attribute \code{least} of \code{\link{hv_contributions}} with the same
    \code{fast}, and the command line's \samp{least = LINE}.}
  \item{contribution}{its contribution, one double: the command line's
    \samp{c(LINE)} with \option{-p}. 0 for a repeated point.}
  Both are \code{NA} for an empty front.
}
\section{Errors and warnings}{
  As for \code{\link{hv_contributions}}.
}
\seealso{\code{\link{hv_contributions}}, \code{\link{hv_select}}.}
\examples{
front <- rbind(a = c(1, 3), b = c(2, 2), c = c(3, 1), d = c(0.5, 0.5))
hv_least(front)
hv_least(rbind(c(1, 3), c(2, 2.5), c(3, 1)), ref = c(4, 4), maximise = FALSE)$row
}
